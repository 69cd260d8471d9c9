// The engine's command log: every line handed to the shell, in order, exactly
// as read. SAVE writes it out, so it is kept whole for the length of a run.
//
// Lines are packed into large blocks that never move, so a stored line is a
// stable view for the rest of the run (the shell tokenizes the stored copy)
// and the log costs little beyond the text itself.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CommandLog {
  public:
    // Appends `line`; returns the stored copy, valid until the log is destroyed.
    std::string_view append(std::string_view line);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t index) const { return entries_[index]; }
    // Takes entry `index` out of the log (a line abandoned at a terminal).
    void erase(std::size_t index);
    std::vector<std::string> lines() const;

  private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = kBlockSize;  // no open block yet
    std::deque<std::string_view> entries_;
};
