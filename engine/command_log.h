// The engine's command log: every line handed to the shell, in order, exactly
// as read. SAVE writes it out, so it is kept whole for the length of a run.
//
// Lines are packed into blocks that never move, so a stored line is a stable
// view for the rest of the run (the shell tokenizes the stored copy), and
// each entry is one 64-bit word: block, offset and length. Each line is
// stored with a line break after it, so that lines logged one after another
// lie in their blocks as a script holds them (`runsFrom`). A replayed script
// of two million lines costs its own size plus 16 MiB.
//
// Appending is all or nothing, and a new block is taken only when the
// process can still have it (store/memory_budget.h), as is each further
// stretch of the index (512 KiB, 65,536 lines, measured once); otherwise
// append throws
// std::bad_alloc and the log stays as it was. So a run whose replays grow
// the log without end, or a script of very many short (or empty) lines,
// stops with the memory message, not the system's out-of-memory killer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CommandLog {
  public:
    // Appends `line`; returns the stored copy, valid until the log is destroyed.
    std::string_view append(std::string_view line);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t index) const;
    // Takes entry `index` out of the log (a line abandoned at a terminal).
    void erase(std::size_t index);
    std::vector<std::string> lines() const;
    // The entries from `first` on, as a script holds them (each line
    // followed by a line break): the byte runs they fill, in order. Views
    // valid while the log is not changed.
    std::vector<std::string_view> runsFrom(std::size_t first) const;

  private:
    // An entry: block in the top kBlockBits, then offset, then length. A line
    // longer than kShortLine gets a block of its own and the length field
    // kOwnBlock; its length is then in ownSizes_. The line break after a line
    // is not counted in its length.
    static constexpr int kLengthBits = 17;
    static constexpr int kOffsetBits = 18;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kOffsetBits;
    static constexpr std::size_t kShortLine = std::size_t{1} << 16;
    static constexpr std::uint64_t kOwnBlock = (std::uint64_t{1} << kLengthBits) - 1;
    static constexpr std::size_t kIndexStep = std::size_t{1} << 16;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t>
        ownSizes_;               // per block: the length of a long line in a block of its own
    std::size_t openBlock_ = 0;  // block that short lines go into
    std::size_t openUsed_ = kBlockSize;  // bytes used in it (full: none open yet)
    std::deque<std::uint64_t> entries_;
    std::size_t count_ = 0;          // entries_.size(), which a deque works out each time
    std::size_t indexMeasured_ = 0;  // entries the memory budget has been asked for
};
