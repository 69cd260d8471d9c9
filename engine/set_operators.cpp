// The course algebra's operators: distinct, intersection, joins and
// division; see db_engine.h.
//
// Each finds equal tuples (or equal keys) through a TupleIndex, so that none
// compares every tuple with every other and no equality join builds the
// product it stands for. Long loops poll for an interrupt, in slices, as the
// language's own operators do.
#include <new>
#include <vector>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "engine/tuple_index.h"
#include "store/interrupt.h"
#include "store/memory_budget.h"

namespace {

constexpr std::uint32_t kEnd = UINT32_MAX;

std::vector<const CellColumn*> columnsAt(const Relation& r, const std::vector<std::size_t>& at) {
    std::vector<const CellColumn*> columns;
    for (std::size_t c : at) {
        columns.push_back(&r.attributeList()[c].column());
    }
    return columns;
}

// The result of a join: the chosen columns of each side, at the rows of each
// pair.
Relation pairedColumns(const DBEngine::JoinSide& left, const DBEngine::JoinSide& right,
                       const RowList& leftRows,
                       const RowList& rightRows) {
    std::vector<Attribute> attributes;
    attributes.reserve(left.columns.size() + right.columns.size());
    for (const auto* side : {&left, &right}) {
        const RowList& rows = side == &left ? leftRows : rightRows;
        Relation::requireRoomFor(*side->relation, rows);
        for (std::size_t c : side->columns) {
            const Attribute& from = side->relation->attributeList()[c];
            Attribute& to = attributes.emplace_back(from.emptyCopy());
            to.appendRows(from.column(), rows);
        }
    }
    return Relation("TEMP", std::move(attributes));
}

std::vector<std::size_t> allColumns(const Relation& r) {
    std::vector<std::size_t> all(r.attributeList().size());
    for (std::size_t c = 0; c < all.size(); ++c) {
        all[c] = c;
    }
    return all;
}

}  // namespace

Relation DBEngine::distinct(const Relation& relation) {
    std::size_t n = relation.tupleCount();
    Relation result = relation;
    result.setTableName("TEMP");
    if (n < 2) {
        return result;
    }
    TupleIndex index({TupleIndex::columnsOf(relation)}, n);
    RowList first;
    forEachSlice(
        n, [&](std::size_t begin, std::size_t end) { index.insertRange(0, begin, end, &first); });
    if (first.size() == n) {
        return result;  // shares every column
    }
    result = relation.withRows(first);
    result.setTableName("TEMP");
    return result;
}

Relation DBEngine::intersection(const Relation& first, const Relation& second) {
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    RowList kept;
    if (n1 != 0 && n2 != 0) {
        TupleIndex index({TupleIndex::columnsOf(first), TupleIndex::columnsOf(second)}, n2);
        forEachSlice(n2, [&](std::size_t begin, std::size_t end) {
            index.insertRange(1, begin, end, nullptr);
        });
        forEachSlice(n1, [&](std::size_t begin, std::size_t end) {
            index.presentInRange(0, begin, end, kept);
        });
    }
    Relation result = first.withRows(kept);
    result.setTableName("TEMP");
    return result;
}

Relation DBEngine::equalityJoin(const JoinSide& left, const JoinSide& right,
                                const std::function<bool(std::size_t, std::size_t)>& keep) {
    std::size_t n1 = left.relation->tupleCount();
    std::size_t n2 = right.relation->tupleCount();
    RowList leftRows;
    RowList rightRows;
    if (n1 != 0 && n2 != 0) {
        // The right tuples of each key, in order: the first of them is in the
        // index, `next` links each to the one after it.
        // A key that no two right tuples share (a join on a key) needs no
        // links, which are then not read at all.
        TupleIndex index({left.keys, right.keys}, n2);
        std::vector<std::uint32_t> next(n2, kEnd);
        std::vector<std::uint32_t> last(n2, kEnd);
        bool shared = false;
        forEachSlice(n2, [&](std::size_t begin, std::size_t end) {
            index.insertRangeReporting(1, begin, end, [&](std::size_t row, std::size_t head) {
                if (head == TupleIndex::kNoRow) {
                    last[row] = static_cast<std::uint32_t>(row);
                } else {
                    shared = true;
                    next[last[head]] = static_cast<std::uint32_t>(row);
                    last[head] = static_cast<std::uint32_t>(row);
                }
            });
        });
        last = {};
        forEachSlice(n1, [&](std::size_t begin, std::size_t end) {
            index.lookUpRange(0, begin, end, [&](std::size_t row, std::size_t head) {
                if (head == TupleIndex::kNoRow) {
                    return;
                }
                for (std::uint32_t r = static_cast<std::uint32_t>(head); r != kEnd;
                     r = shared ? next[r] : kEnd) {
                    if (!keep || keep(row, r)) {
                        leftRows.push_back(static_cast<std::uint32_t>(row));
                        rightRows.push_back(r);
                    }
                }
            });
            checkSize(leftRows.size(), left.columns.size() + right.columns.size());
            if (leftRows.size() > CellColumn::kMaxCells) {
                throw std::bad_alloc();
            }
        });
    }
    return pairedColumns(left, right, leftRows, rightRows);
}

Relation DBEngine::filteredProduct(const Relation& left, const Relation& right,
                                   const std::function<bool(std::size_t, std::size_t)>& keep) {
    std::size_t n1 = left.tupleCount();
    std::size_t n2 = right.tupleCount();
    checkSize(memory::saturatingMulAdd(n1, n2), 0);
    RowList leftRows;
    RowList rightRows;
    for (std::size_t i = 0; i < n1; ++i) {
        forEachSlice(n2, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j) {
                if (keep(i, j)) {
                    leftRows.push_back(static_cast<std::uint32_t>(i));
                    rightRows.push_back(static_cast<std::uint32_t>(j));
                }
            }
        });
        if (leftRows.size() > CellColumn::kMaxCells) {
            throw std::bad_alloc();
        }
    }
    JoinSide l{&left, {}, allColumns(left)};
    JoinSide r{&right, {}, allColumns(right)};
    return pairedColumns(l, r, leftRows, rightRows);
}

Relation DBEngine::quotient(const Relation& dividend,
                            const std::vector<std::size_t>& quotientColumns,
                            const std::vector<std::size_t>& divisorColumns,
                            const Relation& divisor) {
    std::size_t n = dividend.tupleCount();
    std::size_t m = divisor.tupleCount();
    std::vector<const CellColumn*> quotientCells = columnsAt(dividend, quotientColumns);
    // The groups: each dividend tuple's quotient part, by the row that
    // first held it.
    TupleIndex groups({quotientCells}, n);
    std::vector<std::uint32_t> groupOf(n);
    RowList heads;
    forEachSlice(n, [&](std::size_t begin, std::size_t end) {
        groups.insertRangeReporting(0, begin, end, [&](std::size_t row, std::size_t head) {
            if (head == TupleIndex::kNoRow) {
                heads.push_back(static_cast<std::uint32_t>(row));
                head = row;
            }
            groupOf[row] = static_cast<std::uint32_t>(head);
        });
    });
    RowList kept;
    if (m == 0) {
        kept = heads;
    } else if (n != 0) {
        // How many of the divisor's tuples each group occurs with: the
        // dividend holds each tuple once, so each of its tuples whose divisor
        // part the divisor holds counts one more for its group.
        TupleIndex divisorIndex(
            {TupleIndex::columnsOf(divisor), columnsAt(dividend, divisorColumns)}, m);
        std::size_t distinctDivisor = 0;
        forEachSlice(m, [&](std::size_t begin, std::size_t end) {
            divisorIndex.insertRangeReporting(0, begin, end, [&](std::size_t, std::size_t equal) {
                distinctDivisor += equal == TupleIndex::kNoRow ? 1 : 0;
            });
        });
        std::vector<std::uint32_t> matched(n, 0);
        forEachSlice(n, [&](std::size_t begin, std::size_t end) {
            divisorIndex.lookUpRange(1, begin, end, [&](std::size_t row, std::size_t equal) {
                if (equal != TupleIndex::kNoRow) {
                    ++matched[groupOf[row]];
                }
            });
        });
        for (std::uint32_t head : heads) {
            if (matched[head] == distinctDivisor) {
                kept.push_back(head);
            }
        }
    }
    JoinSide side{&dividend, {}, quotientColumns};
    JoinSide none{&divisor, {}, {}};
    return pairedColumns(side, none, kept, {});
}
