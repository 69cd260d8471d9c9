// Relations known as sets; see set_membership.h.
#include "engine/set_membership.h"

#include "store/interrupt.h"

// Appends the tuple first, then tests it against an index kept for its catalogue position, and
// takes the row back if an equal one is stored. The index is reused only while its recorded
// version matches the relation's; otherwise it is rebuilt, which also drops repeated tuples. The
// version is recorded last, after the append and any truncation.
SetMembership::Insertion SetMembership::insertOnce(std::size_t position, Relation& relation,
                                                   std::span<const std::string_view> values,
                                                   bool traced) {
    Index& index = indexes_[position];
    std::size_t before = relation.tupleCount();
    if (!index.tuples || index.version != relation.contentVersion()) {
        // The old index goes before the new one is built, so a build that throws leaves none
        // behind.
        index.tuples.reset();
        auto tuples = std::make_unique<TupleIndex>(
            std::vector<std::vector<const CellColumn*>>{TupleIndex::columnsOf(relation)},
            before + 1);
        RowList first;
        forEachSlice(before, [&](std::size_t begin, std::size_t end) {
            tuples->insertRange(0, begin, end, &first);
        });
        if (first.size() != before) {
            // Not a set yet (it was filled before the course algebra came
            // into force): it becomes one, keeping first occurrences.
            relation = relation.withRows(first);
            before = relation.tupleCount();
            tuples = std::make_unique<TupleIndex>(
                std::vector<std::vector<const CellColumn*>>{TupleIndex::columnsOf(relation)},
                before + 1);
            forEachSlice(before, [&](std::size_t begin, std::size_t end) {
                tuples->insertRange(0, begin, end, nullptr);
            });
        }
        index.tuples = std::move(tuples);
    }
    relation.insertTupleViews(values, traced);
    Insertion result = Insertion::NotInserted;
    if (relation.tupleCount() > before) {
        index.tuples->repoint(0, TupleIndex::columnsOf(relation));
        // The appended tuple is row `before`: with 5 tuples it is row 5, and if row 2 equals it
        // the relation is cut back to 5.
        if (index.tuples->insert(0, before)) {
            result = Insertion::Added;
        } else {
            relation.truncate(before);
            result = Insertion::AlreadyThere;
        }
    }
    index.version = relation.contentVersion();
    note(relation);
    return result;
}
