// Command log storage; see command_log.h.
#include "engine/command_log.h"

#include <cstring>

std::string_view CommandLog::append(std::string_view line) {
    if (line.empty()) {
        entries_.push_back(0);  // block 0, offset 0, length 0: no bytes are read
        return std::string_view();
    }
    std::size_t block = 0;
    std::size_t offset = 0;
    std::uint64_t length = line.size();
    if (line.size() > kShortLine) {
        block = blocks_.size();
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(line.size()));
        ownSizes_.push_back(line.size());
        length = kOwnBlock;
    } else {
        if (kBlockSize - openUsed_ < line.size()) {
            openBlock_ = blocks_.size();
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            ownSizes_.push_back(0);
            openUsed_ = 0;
        }
        block = openBlock_;
        offset = openUsed_;
        openUsed_ += line.size();
    }
    char* place = blocks_[block].get() + offset;
    std::memcpy(place, line.data(), line.size());
    entries_.push_back((static_cast<std::uint64_t>(block) << (kOffsetBits + kLengthBits)) |
                       (static_cast<std::uint64_t>(offset) << kLengthBits) | length);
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
