// A hash index of tuples, for union and difference in expected linear time.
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

class TupleIndex {
  public:
    TupleIndex(std::vector<std::vector<const CellColumn*>> sources, std::size_t expectedTuples);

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

  private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    static constexpr std::size_t kBatch = 16;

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
