// Compact storage for the cells of one column.
//
// A column holds its cells back to back in one byte buffer, with the end
// offset of every cell beside it. That keeps millions of short cells in a
// fraction of the memory of one string object each, and lets whole columns be
// scanned, gathered and printed without touching the allocator per cell.
// Offsets are 32-bit while the column holds less than 4 GiB of text and widen
// to 64-bit beyond that.
//
// Every change is all or nothing: when an allocation fails part-way (it
// throws std::bad_alloc), the column is left exactly as it was. A column
// holds at most kMaxCells cells; an append beyond that throws std::bad_alloc
// too, as memory that cannot be had, so that every tuple count and row index
// of the program fits in 32 bits (and in an int).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/huge_page_allocator.h"
#include "store/large_array.h"
#include "store/short_bytes.h"

class CellColumn {
  public:
    static constexpr std::size_t kMaxCells = 0x7fffffff;

    std::size_t size() const { return wide_ ? wideEnds_.size() : ends_.size(); }
    bool empty() const { return size() == 0; }

    // Cell `index`; valid while the column is not changed. Precondition: index < size().
    std::string_view operator[](std::size_t index) const {
        std::uint64_t begin = index == 0 ? 0 : endAt(index - 1);
        return std::string_view(bytes_.data() + begin, endAt(index) - begin);
    }

    // Reads the cells in order from one on, each `next()` the following
    // one, reading one offset per cell (Ends: the width of the offsets).
    // Valid while the column is not changed.
    template <typename Ends>
    class Reader {
      public:
        Reader(const char* bytes, const Ends* ends, std::size_t first)
            : bytes_(bytes), ends_(ends + first), begin_(first == 0 ? 0 : ends[first - 1]) {}
        std::string_view next() {
            Ends end = *ends_++;
            std::string_view cell(bytes_ + begin_, static_cast<std::size_t>(end - begin_));
            begin_ = end;
            return cell;
        }

      private:
        const char* bytes_;
        const Ends* ends_;
        // Of the offsets' own width: in the WebAssembly build, narrow
        // offsets are read and subtracted as 32-bit words.
        Ends begin_;
    };

    // Calls f(reader) once, with a Reader of the cells from `first` on for
    // the width the column has, and returns what it returns: the walk is
    // written once and compiled for each width, with no test of the width
    // per cell. The reader's next() may be called size() - first times.
    template <typename F>
    decltype(auto) read(std::size_t first, F&& f) const {
        if (wide_) {
            return f(Reader<std::uint64_t>(bytes_.data(), wideEnds_.data(), first));
        }
        return f(Reader<std::uint32_t>(bytes_.data(), ends_.data(), first));
    }

    // Hints that cell `index` will be read soon: the offsets that bound it,
    // and (reading those) its bytes. For lookups at random rows, which a
    // batch overlaps by hinting each before reading any.
    void prefetchEnds(std::size_t index) const {
        if (wide_) {
            __builtin_prefetch(wideEnds_.data() + index);
        } else {
            __builtin_prefetch(ends_.data() + index);
        }
    }
    void prefetchBytes(std::size_t index) const {
        __builtin_prefetch(bytes_.data() + (index == 0 ? 0 : endAt(index - 1)));
    }

    void push_back(std::string_view cell) {
        // With room for the cell and its offset, narrow offsets that stay
        // narrow, and room in the count, nothing can fail: no undo is set up.
        std::size_t start = bytes_.size();
        if (!wide_ && bytes_.hasRoomFor(cell.size()) && ends_.hasRoomFor(1) &&
            cell.size() <= kNarrowEnd - start && ends_.size() < kMaxCells) {
            copyBytes(bytes_.extendInRoom(cell.size()), cell.data(), cell.size());
            *ends_.extendInRoom(1) = static_cast<std::uint32_t>(start + cell.size());
            return;
        }
        pushGrowing(cell);
    }
    // Appends cells first..last-1 of `other`.
    void appendRange(const CellColumn& other, std::size_t first, std::size_t last);
    // Appends the cells of `other` at the given indexes, in that order.
    void appendRows(const CellColumn& other, std::span<const std::uint32_t> rows);
    // Appends cell `index` of `other` `times` times.
    void appendRepeated(const CellColumn& other, std::size_t index, std::size_t times);
    // Replaces cell `index`. Precondition: index < size().
    void set(std::size_t index, std::string_view cell);
    // Removes cell `index`; the cells behind it move up. Precondition: index < size().
    void erase(std::size_t index);
    void clear();
    // Keeps the first `cells` cells and drops the rest.
    void truncate(std::size_t cells);
    void reserve(std::size_t cells, std::size_t bytes);
    std::size_t byteSize() const { return bytes_.size(); }
    // The bytes of the cells at `rows`, together.
    std::size_t bytesAt(std::span<const std::uint32_t> rows) const;

  private:
    class Undo;
    // Throws std::bad_alloc unless `added` more cells stay within kMaxCells.
    void checkRoom(std::size_t added) const;
    void restore(std::size_t bytes, std::size_t cells) noexcept;
    std::uint64_t endAt(std::size_t i) const { return wide_ ? wideEnds_[i] : ends_[i]; }
    // f(ends): the end offsets, of the width the column has.
    template <typename F>
    decltype(auto) withEnds(F&& f) const {
        if (wide_) {
            return f(wideEnds_.data());
        }
        return f(ends_.data());
    }

    static constexpr std::uint64_t kNarrowEnd = UINT32_MAX;
    // push_back when a buffer must grow or the offsets widen.
    void pushGrowing(std::string_view cell);
    void pushEnd(std::uint64_t end);
    void widen();

    LargeArray<char> bytes_;
    LargeArray<std::uint32_t> ends_;
    LargeArray<std::uint64_t> wideEnds_;
    bool wide_ = false;
};
