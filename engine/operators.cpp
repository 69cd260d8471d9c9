// The relational-algebra operators of DBEngine; see db_engine.h.
//
// Union and difference produce exactly what comparing every tuple with every
// other would, but find equal tuples through a hash index. The cross product
// writes its result column by column. Long loops poll for an interrupt so a
// terminal user can abandon a statement that runs too long.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "engine/tuple_index.h"
#include "store/interrupt.h"
#include "store/memory_budget.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

bool unionCompatible(const Relation& a, const Relation& b) {
    const auto& x = a.attributeList();
    const auto& y = b.attributeList();
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].nameRef() != y[i].nameRef()) {
            return false;
        }
    }
    return true;
}

// True when the operands fit; otherwise says so with `message`, and the
// operator returns its first operand.
bool compatibleOrReport(const Relation& a, const Relation& b, std::string_view message) {
    if (unionCompatible(a, b)) {
        return true;
    }
    out().reportLine(message);
    out().line(msg::kReturningFirst);
    return false;
}

}  // namespace

Relation equality(std::string attributeName, std::string value, Relation relation) {
    Attribute& found = relation.getAttributeByName(attributeName);
    RowList rows;
    for (std::size_t j = 0; j < found.cellCount(); ++j) {
        pollInterruptAt(j);
        if (found.cell(j) == value) {
            rows.push_back(static_cast<std::uint32_t>(j));
        }
    }
    Relation result = relation.withRows(rows);
    result.setTableName("TEMP");
    return result;
}

Relation DBEngine::selection(std::string attributeName, std::string value, Relation relation) {
    return equality(std::move(attributeName), std::move(value), std::move(relation));
}

Relation DBEngine::projection(const std::vector<std::string>& names, const Relation& relation) {
    // Positions of the attributes of each name, in order, found through one
    // index, so that a long list of names costs no more than reading it.
    // `first` maps a name to its first attribute, `next[i]` is the next
    // attribute after i of the same name (or none).
    const auto& from = relation.attributeList();
    constexpr std::size_t kNone = SIZE_MAX;
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(from.size());
    std::vector<std::size_t> next(from.size(), kNone);
    for (std::size_t i = from.size(); i-- > 0;) {
        auto [entry, added] = first.try_emplace(from[i].nameRef(), i);
        if (!added) {
            next[i] = entry->second;
            entry->second = i;
        }
    }
    std::vector<Attribute> attributes;
    for (const std::string& name : names) {
        auto found = first.find(name);
        if (found == first.end()) {
            continue;
        }
        for (std::size_t i = found->second; i != kNone; i = next[i]) {
            attributes.push_back(from[i]);
        }
    }
    checkSize(relation.tupleCount(), attributes.size());
    return Relation(relation.nameRef() + " Projection", std::move(attributes));
}

Relation DBEngine::rename(const std::vector<std::string>& newNames, Relation& relation) {
    if (static_cast<std::size_t>(relation.getSize()) != newNames.size()) {
        failFatal(msg::kRenameCount);
    }
    // Attribute i takes new name i, whatever the names were before.
    for (std::size_t i = 0; i < newNames.size(); ++i) {
        relation.attributeAt(i).setName(newNames[i]);
    }
    return relation;
}

Relation DBEngine::setUnion(Relation first, const Relation& second) {
    if (!compatibleOrReport(first, second, msg::kUnionIncompatible)) {
        return first;
    }
    return unionOfCompatible(std::move(first), second, true);
}

Relation DBEngine::unionOfCompatible(Relation first, const Relation& second, bool traced) {
    first.setTableName("TEMP");
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    if (n2 == 0) {
        return first;
    }
    TupleIndex index({TupleIndex::columnsOf(first), TupleIndex::columnsOf(second)}, n1 + n2);
    forEachSlice(
        n1, [&](std::size_t begin, std::size_t end) { index.insertRange(0, begin, end, nullptr); });
    RowList added;
    forEachSlice(
        n2, [&](std::size_t begin, std::size_t end) { index.insertRange(1, begin, end, &added); });
    if (added.empty()) {
        return first;
    }
    checkSize(n1 + added.size(), 0);
    // The added tuples go in column by column before their insertion traces
    // are printed, so that a result that cannot be held fails before any
    // trace; `first` is this operator's own copy either way.
    Relation::requireRoomFor(second, added);
    const auto& from = second.attributeList();
    for (std::size_t c = 0; c < from.size(); ++c) {
        first.attributeAt(c).appendRows(from[c].column(), added);
    }
    if (traced && settings().traces) {
        Relation::printTrace("TEMP", first.attributeList().size(), first.attributeList().size(),
                             added.size());
    }
    return first;
}

Relation DBEngine::setDiff(Relation first, const Relation& second) {
    if (!compatibleOrReport(first, second, msg::kDiffIncompatible)) {
        return first;
    }
    return differenceOfCompatible(std::move(first), second);
}

Relation DBEngine::differenceOfCompatible(Relation first, const Relation& second) {
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    if (n1 == 0 || n2 == 0) {
        first.setTableName("TEMP");
        return first;
    }
    TupleIndex index({TupleIndex::columnsOf(first), TupleIndex::columnsOf(second)}, n2);
    forEachSlice(
        n2, [&](std::size_t begin, std::size_t end) { index.insertRange(1, begin, end, nullptr); });
    RowList kept;
    forEachSlice(
        n1, [&](std::size_t begin, std::size_t end) { index.missingInRange(0, begin, end, kept); });
    Relation result = first.withRows(kept);
    result.setTableName("TEMP");
    return result;
}

Relation DBEngine::crossProduct(const Relation& first, const Relation& second) {
    return product(first, second, true);
}

Relation DBEngine::product(const Relation& first, const Relation& second, bool traced) {
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    std::size_t total = memory::saturatingMulAdd(n1, n2);
    std::size_t width1 = first.attributeList().size();
    checkSize(total, width1 + second.attributeList().size());
    std::vector<Attribute> attributes;
    for (const Attribute& a : first.attributeList()) {
        attributes.push_back(a.emptyCopy());
    }
    for (const Attribute& a : second.attributeList()) {
        attributes.push_back(a.emptyCopy());
    }
    if (total == 0) {
        return Relation("TEMP", std::move(attributes));
    }
    if (total > CellColumn::kMaxCells) {
        throw std::bad_alloc();
    }
    // The whole result is measured and reserved before its first trace is
    // printed: a product that cannot be held fails here, having shown and
    // changed nothing, and the filling below allocates nothing more.
    auto source = [&](std::size_t c) -> const CellColumn& {
        return c < width1 ? first.attributeList()[c].column()
                          : second.attributeList()[c - width1].column();
    };
    std::vector<std::size_t> bytes(attributes.size());
    std::size_t needed = 0;
    for (std::size_t c = 0; c < attributes.size(); ++c) {
        bytes[c] = memory::saturatingMulAdd(source(c).byteSize(), c < width1 ? n2 : n1);
        std::size_t ends = total * (bytes[c] > UINT32_MAX ? 8 : 4);
        needed = memory::saturatingAdd(needed, memory::saturatingAdd(bytes[c], ends));
    }
    if (needed >= memory::kCheckedAllocation) {
        memory::require(needed);  // small results are left to the allocator
    }
    for (std::size_t c = 0; c < attributes.size(); ++c) {
        attributes[c].reserve(total, bytes[c]);
    }
    if (traced && settings().traces) {
        Relation::printTrace("TEMP", attributes.size(), attributes.size(), total);
    }
    for (std::size_t c = 0; c < attributes.size(); ++c) {
        bool left = c < width1;
        const CellColumn& from = source(c);
        // In slices of kPollEvery cells, so that one long operand (the
        // other holding a single tuple) is interruptible as well.
        for (std::size_t i = 0; i < n1; ++i) {
            forEachSlice(n2, [&](std::size_t begin, std::size_t end) {
                if (left) {
                    attributes[c].appendRepeated(from, i, end - begin);
                } else {
                    attributes[c].appendCells(from, begin, end);
                }
            });
        }
    }
    return Relation("TEMP", std::move(attributes));
}
