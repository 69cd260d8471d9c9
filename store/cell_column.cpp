// Compact cell storage; see cell_column.h.
#include "store/cell_column.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "store/short_bytes.h"

// Appends, replaces and removes cells held as one run of bytes plus end offsets, where a cell
// begins at the end of the one before it and the first at 0. The offsets live in ends_ or
// wideEnds_, and wide_ says which one counts. The appends check the cell count, set up an Undo,
// grow the bytes, widen if the new total passes 32 bits, write the ends and then commit. Replacing
// a cell instead builds a second byte buffer and swaps it in, while erasing and truncating work in
// place.
void CellColumn::pushEnd(std::uint64_t end) {
    if (!wide_ && end > std::numeric_limits<std::uint32_t>::max()) {
        widen();
    }
    if (wide_) {
        wideEnds_.push_back(end);
    } else {
        ends_.push_back(static_cast<std::uint32_t>(end));
    }
}

// The only allocation comes first, so a failure there leaves ends_ and wide_ still in force. The
// flag turns last, once the 64-bit copies are complete; the cell count does not change.
void CellColumn::widen() {
    wideEnds_.resize(ends_.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        wideEnds_[i] = ends_[i];
    }
    ends_.releaseAll();
    wide_ = true;
}

// Puts a column back to its size at construction unless the change it
// guards completes: a failed allocation part-way through an append must not
// leave bytes behind that no cell owns (the next cell would begin with them).
class CellColumn::Undo {
  public:
    // Remembers the sizes only, which is enough because the appends write past the old end and
    // leave earlier cells alone. It must be made before the first buffer grows.
    explicit Undo(CellColumn& column)
        : column_(column), bytes_(column.bytes_.size()), cells_(column.size()) {}
    ~Undo() {
        if (!done_) {
            column_.restore(bytes_, cells_);
        }
    }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    void commit() { done_ = true; }

  private:
    CellColumn& column_;
    std::size_t bytes_;
    std::size_t cells_;
    bool done_ = false;
};

// Picks the array by wide_ as it is now: if the failed append had already widened, the column
// stays wide with its old cells, since widen() carried their ends over.
void CellColumn::restore(std::size_t bytes, std::size_t cells) noexcept {
    // Shrinking never allocates.
    bytes_.resize(bytes);
    if (wide_) {
        wideEnds_.resize(cells);
    } else {
        ends_.resize(cells);
    }
}

// Written as a subtraction because size() + added could wrap; size() never exceeds kMaxCells, so
// the difference cannot go below zero.
void CellColumn::checkRoom(std::size_t added) const {
    if (added > kMaxCells - size()) {
        throw std::bad_alloc();
    }
}

void CellColumn::pushGrowing(std::string_view cell) {
    checkRoom(1);
    Undo undo(*this);
    std::size_t start = bytes_.size();
    bytes_.resize(start + cell.size());  // the new bytes uninitialised, then written
    copyBytes(bytes_.data() + start, cell.data(), cell.size());
    // The end is the total after the bytes went in, so this must follow the resize. Should it
    // throw while widening or growing, undo cuts the bytes off again.
    pushEnd(bytes_.size());
    undo.commit();
}

void CellColumn::appendRange(const CellColumn& other, std::size_t first, std::size_t last) {
    // An empty range must leave here: last - 1 and last - first below would wrap.
    if (first >= last) {
        return;
    }
    checkRoom(last - first);
    Undo undo(*this);
    std::uint64_t from = first == 0 ? 0 : other.endAt(first - 1);
    std::uint64_t to = other.endAt(last - 1);
    std::uint64_t shift = bytes_.size();
    bytes_.append(other.bytes_.data() + from, static_cast<std::size_t>(to - from));
    if (!wide_ && shift + (to - from) > std::numeric_limits<std::uint32_t>::max()) {
        widen();
    }
    std::size_t base = size();
    std::size_t count = last - first;
    if (wide_) {
        wideEnds_.resize(base + count);
        for (std::size_t k = 0; k < count; ++k) {
            wideEnds_[base + k] = other.endAt(first + k) - from + shift;
        }
    } else if (!other.wide_) {
        // Both narrow: every end moves by the same amount (modulo 2^32, and
        // the results fit, or the column would have widened above).
        ends_.resize(base + count);
        const std::uint32_t* source = other.ends_.data() + first;
        std::uint32_t* target = ends_.data() + base;
        // With shift 10 and from 100, delta is 2^32 - 90, and a source end of 105 becomes 15 after
        // wrapping.
        auto delta = static_cast<std::uint32_t>(shift - from);
        for (std::size_t k = 0; k < count; ++k) {
            target[k] = source[k] + delta;
        }
    } else {
        ends_.resize(base + count);
        for (std::size_t k = 0; k < count; ++k) {
            // Computed in 64 bits and narrowed last, since the ends in other may lie past 4 GiB:
            // with from 5000000000 and shift 10, an end of 5000000003 becomes 13.
            ends_[base + k] = static_cast<std::uint32_t>(other.endAt(first + k) - from + shift);
        }
    }
    undo.commit();
}

// A row listed twice counts twice. With ends 2, 5, 6 and rows 2, 0, 2 the sum is 1 + 2 + 1 = 4.
std::size_t CellColumn::bytesAt(std::span<const std::uint32_t> rows) const {
    return withEnds([&](const auto* ends) {
        std::size_t bytes = 0;
        for (std::uint32_t r : rows) {
            bytes += static_cast<std::size_t>(ends[r] - (r == 0 ? 0 : ends[r - 1]));
        }
        return bytes;
    });
}

namespace {

// Copies the cells at `rows` of a column (its bytes and end offsets) to
// `out` from byte `at` on, and their new ends, counted from out, to `ends`.
template <typename From, typename To>
void gatherRows(const char* bytes, const From* from, std::span<const std::uint32_t> rows, char* out,
                std::uint64_t at, To* ends) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::uint32_t r = rows[k];
        std::uint64_t begin = r == 0 ? 0 : from[r - 1];
        auto n = static_cast<std::size_t>(from[r] - begin);
        copyBytes(out + at, bytes + begin, n);
        at += n;
        ends[k] = static_cast<To>(at);
    }
}

}  // namespace

void CellColumn::appendRows(const CellColumn& other, std::span<const std::uint32_t> rows) {
    std::size_t bytes = other.bytesAt(rows);
    checkRoom(rows.size());
    Undo undo(*this);
    std::size_t start = bytes_.size();
    std::size_t base = size();
    if (!wide_ && start + bytes > std::numeric_limits<std::uint32_t>::max()) {
        widen();
    }
    // Sized once, the new bytes and offsets left uninitialised, then
    // written: each cell goes in without an append's checks of its own,
    // and `undo` covers the whole append.
    bytes_.resize(start + bytes);
    if (wide_) {
        wideEnds_.resize(base + rows.size());
    } else {
        ends_.resize(base + rows.size());
    }
    // The two columns may differ in width: withEnds settles the source's and the test inside
    // settles the target's, so the loop over the rows tests neither.
    other.withEnds([&](const auto* from) {
        if (wide_) {
            gatherRows(other.bytes_.data(), from, rows, bytes_.data(), start,
                       wideEnds_.data() + base);
        } else {
            gatherRows(other.bytes_.data(), from, rows, bytes_.data(), start, ends_.data() + base);
        }
    });
    undo.commit();
}

void CellColumn::appendRepeated(const CellColumn& other, std::size_t index, std::size_t times) {
    std::string_view cell = other[index];
    checkRoom(times);
    Undo undo(*this);
    std::size_t start = bytes_.size();
    std::size_t added = cell.size() * times;
    if (!wide_ && start + added > std::numeric_limits<std::uint32_t>::max()) {
        widen();
    }
    bytes_.resize(start + added);
    // With times at 0 no room was added, so even the first copy would write past the end.
    if (!cell.empty() && times > 0) {
        // One copy of the cell, then the filled part copied onto what follows
        // it, doubling each time.
        char* out = bytes_.data() + start;
        std::memcpy(out, cell.data(), cell.size());
        for (std::size_t filled = cell.size(); filled < added;) {
            // What is filled is a whole number of cells, so its front continues the pattern, and n
            // never exceeds it, so the two areas do not overlap. For 3 bytes 5 times, the filled
            // part goes 3, 6, 12 and, with the last copy cut to 3, 15.
            std::size_t n = std::min(filled, added - filled);
            std::memcpy(out + filled, out, n);
            filled += n;
        }
    }
    std::size_t first = size();
    if (wide_) {
        wideEnds_.resize(first + times);
        for (std::size_t t = 0; t < times; ++t) {
            wideEnds_[first + t] = start + (t + 1) * cell.size();
        }
    } else {
        ends_.resize(first + times);
        for (std::size_t t = 0; t < times; ++t) {
            ends_[first + t] = static_cast<std::uint32_t>(start + (t + 1) * cell.size());
        }
    }
    undo.commit();
}

void CellColumn::set(std::size_t index, std::string_view cell) {
    std::uint64_t begin = index == 0 ? 0 : endAt(index - 1);
    std::uint64_t end = endAt(index);
    // Signed, as the cell may shrink. With ends 2, 5, 6, setting cell 1 to one byte gives delta -2
    // and the ends 2, 3, 4.
    std::int64_t delta =
        static_cast<std::int64_t>(cell.size()) - static_cast<std::int64_t>(end - begin);
    if (delta == 0) {
        if (!cell.empty()) {
            std::memcpy(bytes_.data() + begin, cell.data(), cell.size());
        }
        return;
    }
    LargeArray<char> replaced;
    replaced.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(bytes_.size()) + delta));
    replaced.append(bytes_.data(), static_cast<std::size_t>(begin));
    replaced.append(cell.data(), cell.size());
    replaced.append(bytes_.data() + end, static_cast<std::size_t>(bytes_.size() - end));
    // Widened before the swap, so that a failure leaves the column as it was.
    if (!wide_ && replaced.size() > std::numeric_limits<std::uint32_t>::max()) {
        widen();
    }
    bytes_.swap(replaced);
    // Nothing from the swap on allocates, so bytes and ends cannot be left out of step. Cells
    // before index keep their ends.
    for (std::size_t i = index; i < size(); ++i) {
        if (wide_) {
            wideEnds_[i] =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(wideEnds_[i]) + delta);
        } else {
            ends_[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(ends_[i]) + delta);
        }
    }
}

void CellColumn::erase(std::size_t index) {
    std::uint64_t begin = index == 0 ? 0 : endAt(index - 1);
    std::uint64_t end = endAt(index);
    std::uint64_t width = end - begin;
    // Both bounds were read beforehand, because removing the offset shifts those behind it.
    // Erasing cell 1 from ends 2, 5, 6 leaves 2, 6, and taking off the width 3 gives 2, 3.
    bytes_.erase(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
    if (wide_) {
        wideEnds_.erase(index, index + 1);
        for (std::size_t i = index; i < wideEnds_.size(); ++i) {
            wideEnds_[i] -= width;
        }
    } else {
        ends_.erase(index, index + 1);
        for (std::size_t i = index; i < ends_.size(); ++i) {
            ends_[i] -= static_cast<std::uint32_t>(width);
        }
    }
}

void CellColumn::clear() {
    bytes_.clear();
    ends_.clear();
    wideEnds_.clear();
    // Back to narrow offsets, which truncate() and erase() do not do even when little text is
    // left.
    wide_ = false;
}

void CellColumn::truncate(std::size_t cells) {
    if (cells >= size()) {
        return;
    }
    // The bytes go first, while the end of the last cell to be kept can still be read.
    bytes_.resize(cells == 0 ? 0 : endAt(cells - 1));
    ends_.resize(wide_ ? 0 : cells);
    wideEnds_.resize(wide_ ? cells : 0);
}

void CellColumn::reserve(std::size_t cells, std::size_t bytes) {
    if (cells > kMaxCells) {
        throw std::bad_alloc();
    }
    bytes_.reserve(bytes);
    // Widening ahead makes the reservation land in the array the appends will fill, and spares a
    // conversion part-way. Both arguments are totals, not additions.
    if (bytes > std::numeric_limits<std::uint32_t>::max() && !wide_) {
        widen();
    }
    if (wide_) {
        wideEnds_.reserve(cells);
    } else {
        ends_.reserve(cells);
    }
}
