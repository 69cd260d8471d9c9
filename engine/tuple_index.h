// A hash index of tuples, for union, difference, intersection, joins,
// division and the tuples a set holds, in expected linear time.
//
// Tuples are named by (source, row): `source` picks one of the column lists
// given at construction, all of the same width, and `row` a tuple of it. Two
// tuples are equal when every cell is the same text, exactly as a pairwise
// comparison of `Relation::getTuple` would find.
//
// A slot is one 64-bit word (part of the hash beside the tuple's name), so a
// million tuples take 16 MiB. The range operations hash a batch of rows
// first and prefetch their slots before probing: on large relations nearly
// every probe misses the cache, and overlapping those misses is what makes
// them fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/cell_column.h"
#include "store/huge_page_allocator.h"

class Relation;

class TupleIndex {
  public:
    // The columns of `relation`, in order: a source.
    static std::vector<const CellColumn*> columnsOf(const Relation& relation);

    TupleIndex(std::vector<std::vector<const CellColumn*>> sources, std::size_t expectedTuples);

    // Points `source` at other columns holding the same cells (a relation
    // whose columns moved when it grew); rows added later may be inserted.
    void repoint(std::size_t source, std::vector<const CellColumn*> columns) {
        sources_[source] = std::move(columns);
    }

    // True when a tuple equal to (source, row) is in the index.
    bool contains(std::size_t source, std::size_t row) const;
    // Adds (source, row) unless an equal tuple is present; true when it was added.
    bool insert(std::size_t source, std::size_t row);

    // `insert` for rows first..last-1 of `source`, in order; appends the rows
    // that were added to `added` (when not nullptr).
    void insertRange(std::size_t source, std::size_t first, std::size_t last, RowList* added);
    // Appends the rows among first..last-1 of `source` that are not in the
    // index to `missing`, in order.
    void missingInRange(std::size_t source, std::size_t first, std::size_t last,
                        RowList& missing) const;
    // Appends the rows among first..last-1 of `source` that are in the index
    // to `present`, in order.
    void presentInRange(std::size_t source, std::size_t first, std::size_t last,
                        RowList& present) const;

    // What a reporting operation found for a row: no equal tuple, or the row
    // (in the source it was inserted from) of the equal tuple in the index.
    static constexpr std::size_t kNoRow = SIZE_MAX;

    // `insert` for rows first..last-1 of `source`, in order, calling
    // seen(row, equal) for each: equal is kNoRow when the row was added, else
    // the row of the equal tuple the index held already.
    template <typename Seen>
    void insertRangeReporting(std::size_t source, std::size_t first, std::size_t last, Seen seen) {
        inBatches(source, first, last, [&](std::uint64_t hash, std::size_t row) {
            std::size_t at = probe(hash, source, row);
            if (slots_[at] != kEmpty) {
                seen(row, rowOf(slots_[at]));
                return;
            }
            place(at, hash, source, row);
            seen(row, kNoRow);
        });
    }
    // Calls found(row, equal) for rows first..last-1 of `source`, in order:
    // equal is the row of the equal tuple in the index, or kNoRow. Built for
    // rows that mostly find one (a join's): the tuple each batch will be
    // compared with is hinted in two steps before the first comparison.
    template <typename Found>
    void lookUpRange(std::size_t source, std::size_t first, std::size_t last, Found found) const {
        std::uint64_t hashes[kBatch];
        std::size_t mask = slots_.size() - 1;
        for (std::size_t start = first; start < last; start += kBatch) {
            std::size_t count = last - start < kBatch ? last - start : kBatch;
            for (std::size_t k = 0; k < count; ++k) {
                hashes[k] = hashOf(source, start + k);
                prefetch(hashes[k]);
            }
            for (int step = 0; step < 2; ++step) {
                for (std::size_t k = 0; k < count; ++k) {
                    std::uint64_t slot = slots_[hashes[k] & mask];
                    if (slot != kEmpty && tagOf(slot) == tagOf(hashes[k])) {
                        prefetchTuple(slot, step == 1);
                    }
                }
            }
            for (std::size_t k = 0; k < count; ++k) {
                std::uint64_t slot = slots_[probe(hashes[k], source, start + k)];
                found(start + k, slot == kEmpty ? kNoRow : rowOf(slot));
            }
        }
    }

  private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    static constexpr std::size_t kBatch = 16;

    static std::size_t rowOf(std::uint64_t slot);
    static std::uint64_t tagOf(std::uint64_t hash);
    // Hints the cells of the tuple in `slot`: their offsets, or (`bytes`)
    // the bytes those offsets point at.
    void prefetchTuple(std::uint64_t slot, bool bytes) const;
    // Fills the free slot `at` with (source, row), growing the table when it is half full.
    void place(std::size_t at, std::uint64_t hash, std::size_t source, std::size_t row);

    std::uint64_t hashOf(std::size_t source, std::size_t row) const;
    bool equal(std::uint64_t slot, std::size_t source, std::size_t row) const;
    void grow();
    void prefetch(std::uint64_t hash) const;
    // Slot holding a tuple equal to (source, row), or the free slot where it belongs.
    std::size_t probe(std::uint64_t hash, std::size_t source, std::size_t row) const;
    bool insertHashed(std::uint64_t hash, std::size_t source, std::size_t row);
    // Calls visit(hash, row) for rows first..last-1 of `source`, in order,
    // hashing a batch and prefetching its slots before visiting it.
    template <typename Visit>
    void inBatches(std::size_t source, std::size_t first, std::size_t last, Visit visit) const {
        std::uint64_t hashes[kBatch];
        for (std::size_t start = first; start < last; start += kBatch) {
            std::size_t count = last - start < kBatch ? last - start : kBatch;
            for (std::size_t k = 0; k < count; ++k) {
                hashes[k] = hashOf(source, start + k);
                prefetch(hashes[k]);
            }
            for (std::size_t k = 0; k < count; ++k) {
                visit(hashes[k], start + k);
            }
        }
    }

    std::vector<std::vector<const CellColumn*>> sources_;
    using Slots = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;
    Slots slots_;
    std::size_t used_ = 0;
};
