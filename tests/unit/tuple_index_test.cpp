// TupleIndex against the pairwise comparison it stands in for.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/tuple_index.h"

namespace {

using Rows = RowList;

struct Table {
    std::vector<CellColumn> columns;
    std::size_t rows() const { return columns.front().size(); }
    std::vector<const CellColumn*> view() const {
        std::vector<const CellColumn*> v;
        for (const CellColumn& c : columns) {
            v.push_back(&c);
        }
        return v;
    }
    bool sameTuple(std::size_t i, const Table& other, std::size_t j) const {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c][i] != other.columns[c][j]) {
                return false;
            }
        }
        return true;
    }
};

// Two columns from a small alphabet, so that tuples repeat often and some
// differ only in where the text is split between the cells ("ab","c" / "a","bc").
Table randomTable(std::mt19937& random, std::size_t rows) {
    static const char* kCells[] = {"", "a", "b", "ab", "c", "bc", "abc"};
    Table t{std::vector<CellColumn>(2)};
    std::uniform_int_distribution<int> pick(0, 6);
    for (std::size_t i = 0; i < rows; ++i) {
        for (CellColumn& c : t.columns) {
            c.push_back(kCells[pick(random)]);
        }
    }
    return t;
}

TEST(TupleIndex, RangesAgreeWithPairwiseComparison) {
    std::mt19937 random(7);
    for (std::size_t rows : {0u, 1u, 15u, 17u, 40u, 300u}) {
        Table first = randomTable(random, rows);
        Table second = randomTable(random, rows + 5);
        // Expecting a single tuple makes the index grow several times.
        TupleIndex index({first.view(), second.view()}, 1);

        Rows added;
        index.insertRange(0, 0, first.rows(), &added);
        Rows expected;
        for (std::size_t i = 0; i < first.rows(); ++i) {
            bool seen = false;
            for (std::uint32_t k : expected) {
                seen = seen || first.sameTuple(k, first, i);
            }
            if (!seen) {
                expected.push_back(static_cast<std::uint32_t>(i));
            }
        }
        EXPECT_EQ(added, expected) << rows;

        Rows missing;
        index.missingInRange(1, 3, second.rows(), missing);
        Rows expectedMissing;
        for (std::size_t j = 3; j < second.rows(); ++j) {
            bool found = false;
            for (std::size_t i = 0; i < first.rows(); ++i) {
                found = found || first.sameTuple(i, second, j);
            }
            if (!found) {
                expectedMissing.push_back(static_cast<std::uint32_t>(j));
            }
            EXPECT_EQ(index.contains(1, j), found);
        }
        EXPECT_EQ(missing, expectedMissing) << rows;

        // Adding the second source keeps exactly its tuples not seen before.
        Rows addedSecond;
        index.insertRange(1, 0, second.rows(), &addedSecond);
        for (std::uint32_t j : addedSecond) {
            EXPECT_FALSE(index.insert(1, j));
        }
        std::size_t distinct = added.size() + addedSecond.size();
        EXPECT_LE(distinct, 49u);  // 7 * 7 possible tuples
    }
}

}  // namespace
