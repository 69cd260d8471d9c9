// Command log storage; see command_log.h.
#include "engine/command_log.h"

#include <cstring>

#include "store/memory_budget.h"

std::string_view CommandLog::append(std::string_view line) {
    // The index grows by a word a line, in pieces too small for the heap to
    // refuse in time: each further kIndexStep lines are measured first, as a
    // block is. A refusal counts as a measure too, so the lines after it
    // (the next typed line, after a replay that ran out) are not refused at
    // once again for want of a reserve that the heap does not need.
    if (count_ >= indexMeasured_) {
        indexMeasured_ = count_ + kIndexStep;
        memory::require(kIndexStep * sizeof(std::uint64_t));
    }
    // Each step below either completes or leaves the log as it was; the log
    // grows only by what the process can still have.
    std::size_t block = 0;
    std::size_t offset = 0;
    std::uint64_t length = line.size();
    std::size_t stored = line.size() + 1;  // with its line break
    bool ownBlock = line.size() > kShortLine;
    if (ownBlock || kBlockSize - openUsed_ < stored) {
        std::size_t size = ownBlock ? stored : kBlockSize;
        memory::require(size);
        // Left uninitialised, as make_unique_for_overwrite would (which not
        // every standard library has yet): each byte is written before it is read.
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        try {
            ownSizes_.push_back(ownBlock ? line.size() : 0);
        } catch (...) {
            blocks_.pop_back();
            throw;
        }
        block = blocks_.size() - 1;
        if (ownBlock) {
            length = kOwnBlock;
        } else {
            openBlock_ = block;
            openUsed_ = 0;
        }
    } else {
        block = openBlock_;
    }
    if (!ownBlock) {
        offset = openUsed_;
    }
    char* place = blocks_[block].get() + offset;
    if (!line.empty()) {
        std::memcpy(place, line.data(), line.size());
    }
    place[line.size()] = '\n';
    entries_.push_back((static_cast<std::uint64_t>(block) << (kOffsetBits + kLengthBits)) |
                       (static_cast<std::uint64_t>(offset) << kLengthBits) | length);
    ++count_;
    if (!ownBlock) {
        openUsed_ += stored;
    }
    return std::string_view(place, line.size());
}

std::string_view CommandLog::operator[](std::size_t index) const {
    std::uint64_t entry = entries_[index];
    std::uint64_t length = entry & kOwnBlock;
    std::size_t block = entry >> (kOffsetBits + kLengthBits);
    std::size_t offset = (entry >> kLengthBits) & (kBlockSize - 1);
    if (length == kOwnBlock) {
        return std::string_view(blocks_[block].get(), ownSizes_[block]);
    }
    return std::string_view(blocks_[block].get() + offset, length);
}

std::vector<std::string_view> CommandLog::runsFrom(std::size_t first) const {
    std::vector<std::string_view> runs;
    const char* start = nullptr;
    const char* end = nullptr;
    for (std::size_t i = first; i < entries_.size(); ++i) {
        std::string_view line = (*this)[i];
        if (line.data() != end) {
            if (start != nullptr) {
                runs.emplace_back(start, static_cast<std::size_t>(end - start));
            }
            start = line.data();
        }
        end = line.data() + line.size() + 1;
    }
    if (start != nullptr) {
        runs.emplace_back(start, static_cast<std::size_t>(end - start));
    }
    return runs;
}

void CommandLog::erase(std::size_t index) {
    if (index < count_) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        --count_;
    }
}

std::vector<std::string> CommandLog::lines() const {
    std::vector<std::string> all;
    all.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        all.emplace_back((*this)[i]);
    }
    return all;
}
