// Comparing results; see comparison.h.
#include "companions/check/comparison.h"

#include <algorithm>
#include <unordered_map>

#include "companions/check/evaluation.h"

namespace {

// typeWord cuts the type text at its first parenthesis, so an attribute of type VARCHAR(20) pairs
// with one of type VARCHAR(5) if the names are equal, while an INTEGER of the same name does not.
bool sameAttribute(const Attribute& a, const Attribute& b) {
    return a.nameRef() == b.nameRef() && typeWord(a) == typeWord(b);
}

// For each attribute of `reference`, the first unused attribute of `query`
// with its name and type; empty when the two are no permutation of each other.
std::vector<std::size_t> permutation(const Relation& query, const Relation& reference) {
    const std::vector<Attribute>& q = query.attributeList();
    const std::vector<Attribute>& r = reference.attributeList();
    // Each match below uses up one attribute of the query, so with equal counts a partner for each
    // reference attribute proves a one-to-one pairing. Without this test, extra query attributes
    // would go unnoticed.
    if (q.size() != r.size()) {
        return {};
    }
    // `used` pairs repeated names one by one: for query (a, b, a) and reference (a, a, b), of one
    // type, the order becomes 0, 2, 1.
    std::vector<bool> used(q.size(), false);
    std::vector<std::size_t> order;
    for (const Attribute& wanted : r) {
        std::size_t j = 0;
        while (j < q.size() && (used[j] || !sameAttribute(q[j], wanted))) {
            ++j;
        }
        if (j == q.size()) {
            return {};
        }
        used[j] = true;
        order.push_back(j);
    }
    return order;
}

// A tuple as one key: every cell with its length before it, so that no two
// different tuples share a key.
std::string keyOf(const Relation& relation, const std::vector<std::size_t>& order,
                  std::size_t row) {
    std::string key;
    for (std::size_t c : order) {
        std::string_view cell = relation.attributeList()[c].cell(row);
        // The cells "ab", "c" give 2:ab1:c and "a", "bc" give 1:a2:bc; joined without lengths,
        // both would be abc.
        key += std::to_string(cell.size());
        key += ':';
        key += cell;
    }
    return key;
}

std::vector<TupleCount> countDifferences(const Relation& query,
                                         const std::vector<std::size_t>& queryOrder,
                                         const Relation& reference, bool asSets) {
    std::vector<std::size_t> identity(reference.attributeList().size());
    for (std::size_t i = 0; i < identity.size(); ++i) {
        identity[i] = i;
    }
    struct Entry {
        std::size_t first;  // index in `seen`
        std::size_t inQuery = 0;
        std::size_t inReference = 0;
    };
    struct Seen {
        // Remembers where a tuple first appeared, so that cells are copied for differing tuples
        // alone. The pointers refer to arguments and locals of countDifferences that outlive
        // `seen`.
        const Relation* relation;
        const std::vector<std::size_t>* order;
        std::size_t row;
    };
    std::unordered_map<std::string, Entry> counts;
    std::vector<Seen> seen;
    auto count = [&](const Relation& relation, const std::vector<std::size_t>& order,
                     bool isQuery) {
        for (std::size_t row = 0; row < relation.tupleCount(); ++row) {
            // seen.size() is read before the push below, so it is the index that push fills. For a
            // known key try_emplace leaves the stored entry, and its `first`, as it was.
            auto [it, added] = counts.try_emplace(keyOf(relation, order, row), Entry{seen.size()});
            if (added) {
                seen.push_back({&relation, &order, row});
            }
            ++(isQuery ? it->second.inQuery : it->second.inReference);
        }
    };
    // The query is counted first so that its tuples get the lower indices, which the sort below
    // turns into the order of the result.
    count(query, queryOrder, true);
    count(reference, identity, false);
    std::vector<const Entry*> differing;
    for (const auto& [key, entry] : counts) {
        // A tuple held twice by the query and once by the reference differs by count, but not as a
        // set.
        bool differs = asSets ? (entry.inQuery > 0) != (entry.inReference > 0)
                              : entry.inQuery != entry.inReference;
        if (differs) {
            differing.push_back(&entry);
        }
    }
    std::vector<TupleCount> differences(differing.size());
    // An unordered_map gives its entries in no set order, so sorting by first appearance makes the
    // report repeatable.
    std::sort(differing.begin(), differing.end(),
              [](const Entry* a, const Entry* b) { return a->first < b->first; });
    for (std::size_t i = 0; i < differing.size(); ++i) {
        const Seen& where = seen[differing[i]->first];
        for (std::size_t c : *where.order) {
            differences[i].cells.emplace_back(where.relation->attributeList()[c].cell(where.row));
        }
        differences[i].inQuery = differing[i]->inQuery;
        differences[i].inReference = differing[i]->inReference;
    }
    return differences;
}

}  // namespace

Comparison compareResults(const Relation& query, const Relation& reference, bool asSets) {
    Comparison comparison;
    std::vector<std::size_t> order = permutation(query, reference);
    // An empty order means either that no pairing exists or that neither side has attributes; the
    // second case goes on to be compared.
    if (order.empty() && !(query.attributeList().empty() && reference.attributeList().empty())) {
        comparison.agreement = Agreement::OtherAttributes;
        return comparison;
    }
    bool inOrder = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        inOrder = inOrder && order[i] == i;
    }
    comparison.differences = countDifferences(query, order, reference, asSets);
    // Order is judged before tuples: when both differ, the agreement is OtherOrder with
    // sameInOrder false, and tuplesDiffer still says true.
    if (!inOrder) {
        comparison.agreement = Agreement::OtherOrder;
        comparison.order = order;
        comparison.sameInOrder = comparison.differences.empty();
    } else if (!comparison.differences.empty()) {
        comparison.agreement = Agreement::OtherTuples;
    }
    return comparison;
}

std::string attributeList(const Relation& relation) {
    std::string text = "(";
    for (const Attribute& a : relation.attributeList()) {
        if (text.size() > 1) {
            text += ", ";
        }
        text += a.nameRef();
    }
    return text + ")";
}
