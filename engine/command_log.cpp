// Command log storage; see command_log.h.
#include "engine/command_log.h"

#include <cstring>

std::string_view CommandLog::append(std::string_view line) {
    if (line.empty()) {
        entries_.emplace_back();
        return entries_.back();
    }
    char* place = nullptr;
    if (line.size() > kBlockSize / 4) {
        // A long line gets a block of its own; the open block stays open.
        auto own = std::make_unique<char[]>(line.size());
        place = own.get();
        blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(own));
    } else {
        if (blocks_.empty() || kBlockSize - blockUsed_ < line.size()) {
            blocks_.push_back(std::make_unique<char[]>(kBlockSize));
            blockUsed_ = 0;
        }
        place = blocks_.back().get() + blockUsed_;
        blockUsed_ += line.size();
    }
    std::memcpy(place, line.data(), line.size());
    entries_.emplace_back(place, line.size());
    return entries_.back();
}

void CommandLog::erase(std::size_t index) {
    if (index < entries_.size()) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

std::vector<std::string> CommandLog::lines() const {
    return std::vector<std::string>(entries_.begin(), entries_.end());
}
