// Command log storage; see command_log.h.
#include "engine/command_log.h"

#include <cstring>

#include "store/memory_budget.h"

std::string_view CommandLog::append(std::string_view line) {
    if (line.empty()) {
        entries_.push_back(0);  // block 0, offset 0, length 0: no bytes are read
        return std::string_view();
    }
    // Each step below either completes or leaves the log as it was; the log
    // grows only by what the process can still have.
    std::size_t block = 0;
    std::size_t offset = 0;
    std::uint64_t length = line.size();
    bool ownBlock = line.size() > kShortLine;
    if (ownBlock || kBlockSize - openUsed_ < line.size()) {
        std::size_t size = ownBlock ? line.size() : kBlockSize;
        memory::require(size);
        // Left uninitialised, as make_unique_for_overwrite would (which not
        // every standard library has yet): each byte is written before it is read.
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        try {
            ownSizes_.push_back(ownBlock ? size : 0);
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
    std::memcpy(place, line.data(), line.size());
    entries_.push_back((static_cast<std::uint64_t>(block) << (kOffsetBits + kLengthBits)) |
                       (static_cast<std::uint64_t>(offset) << kLengthBits) | length);
    if (!ownBlock) {
        openUsed_ += line.size();
    }
    return std::string_view(place, line.size());
}

std::string_view CommandLog::operator[](std::size_t index) const {
    std::uint64_t entry = entries_[index];
    std::uint64_t length = entry & kOwnBlock;
    if (length == 0) {
        return std::string_view();
    }
    std::size_t block = entry >> (kOffsetBits + kLengthBits);
    std::size_t offset = (entry >> kLengthBits) & (kBlockSize - 1);
    if (length == kOwnBlock) {
        return std::string_view(blocks_[block].get(), ownSizes_[block]);
    }
    return std::string_view(blocks_[block].get() + offset, length);
}

void CommandLog::erase(std::size_t index) {
    if (index < entries_.size()) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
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
