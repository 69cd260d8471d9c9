// A hash index of tuples, for union and difference in expected linear time.
//
// Tuples are named by (source, row): `source` picks one of the column lists
// given at construction, all of the same width, and `row` a tuple of it. Two
// tuples are equal when every cell is the same text, exactly as a pairwise
// comparison of `Relation::getTuple` would find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/cell_column.h"

class TupleIndex {
  public:
    TupleIndex(std::vector<std::vector<const CellColumn*>> sources, std::size_t expectedTuples);

    // True when a tuple equal to (source, row) is in the index.
    bool contains(std::size_t source, std::size_t row) const;
    // Adds (source, row) unless an equal tuple is present; true when it was added.
    bool insert(std::size_t source, std::size_t row);

  private:
    struct Slot {
        std::uint64_t hash;
        std::uint64_t ref;  // source in the top byte, row below; kEmpty when free
    };
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::uint64_t hashOf(std::size_t source, std::size_t row) const;
    bool equal(std::uint64_t ref, std::size_t source, std::size_t row) const;
    void grow();
    // Slot holding a tuple equal to (source, row), or the free slot where it belongs.
    std::size_t probe(std::uint64_t hash, std::size_t source, std::size_t row) const;

    std::vector<std::vector<const CellColumn*>> sources_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};
