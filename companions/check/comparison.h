// Whether two results are the same, and how they differ.
//
// Two results are the same when they have the same attributes in the same
// order (names and type words: INTEGER, VARCHAR, ...; VARCHAR sizes are not
// compared, as no operator compares them) and the same tuples, each as
// often, in any order. As sets, repeated tuples are ignored: `project` keeps
// repeats, and an equally right expression written another way may not.
// Cells compare as the operators compare them: exactly, as text.
//
// The same attributes in another order are told apart from other
// attributes: the comparison then also says whether the tuples agree once
// the query's attributes are put in the reference's order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/relation.h"

enum class Agreement { Same, OtherOrder, OtherAttributes, OtherTuples };

// A tuple that the two results hold a different number of times.
struct TupleCount {
    std::vector<std::string> cells;  // in the reference's attribute order
    std::size_t inQuery = 0;
    std::size_t inReference = 0;
};

struct Comparison {
    Agreement agreement = Agreement::Same;
    // OtherOrder: for each attribute of the reference, the query's attribute
    // that stands for it; and whether the tuples agree in that order.
    std::vector<std::size_t> order;
    bool sameInOrder = false;
    // OtherTuples, or OtherOrder without sameInOrder: the tuples whose counts
    // differ, the query's first, each in the order it first appears.
    std::vector<TupleCount> differences;

    // The results differ in their tuples (in the reference's attribute
    // order), which a smaller database can show.
    bool tuplesDiffer() const {
        return agreement == Agreement::OtherTuples ||
               (agreement == Agreement::OtherOrder && !sameInOrder);
    }
};

Comparison compareResults(const Relation& query, const Relation& reference, bool asSets);

// "(a, b)": the attribute names of a relation.
std::string attributeList(const Relation& relation);
