// The relational-algebra operators of DBEngine; see db_engine.h.
//
// Union and difference produce exactly what comparing every tuple with every
// other would, but find equal tuples through a hash index. The cross product
// writes its result column by column. Long loops poll for an interrupt so a
// terminal user can abandon a statement that runs too long.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "engine/tuple_index.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

std::vector<const CellColumn*> columnsOf(const Relation& r) {
    std::vector<const CellColumn*> columns;
    for (const Attribute& a : r.attributeList()) {
        columns.push_back(&a.column());
    }
    return columns;
}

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

// Prints `count` insertion traces of a result named "TEMP" with `width`
// attributes, as appending that many tuples one by one would, in blocks.
void printTempTraces(std::size_t width, std::size_t count) {
    constexpr std::size_t kTraceRun = 1024;
    std::string w = std::to_string(width);
    std::string trace = "TEMP " + w + "\n" + w + "\n";
    std::string traces;
    for (std::size_t k = 0; k < std::min(count, kTraceRun); ++k) {
        traces += trace;
    }
    Output& o = out();
    for (std::size_t done = 0; done < count; done += kTraceRun) {
        if ((done & (kPollEvery - 1)) == 0) {
            pollInterrupt();
        }
        std::size_t run = std::min(kTraceRun, count - done);
        o.write(std::string_view(traces).substr(0, run * trace.size()));
    }
}

}  // namespace

Relation equality(std::string attributeName, std::string value, Relation relation) {
    Attribute& found = relation.getAttributeByName(attributeName);
    std::vector<std::uint32_t> rows;
    for (std::size_t j = 0; j < found.cellCountExact(); ++j) {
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
    auto& attributes = relation.mutableAttributeList();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        attributes[i].setName(newNames[i]);
    }
    return relation;
}

Relation DBEngine::setUnion(Relation first, const Relation& second) {
    if (!unionCompatible(first, second)) {
        out().line(msg::kUnionIncompatible);
        out().line(msg::kReturningFirst);
        return first;
    }
    first.setTableName("TEMP");
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    if (n2 == 0) {
        return first;
    }
    TupleIndex index({columnsOf(first), columnsOf(second)}, n1 + n2);
    for (std::size_t i = 0; i < n1; i += kPollEvery) {
        pollInterrupt();
        index.insertRange(0, i, std::min(n1, i + kPollEvery), nullptr);
    }
    std::vector<std::uint32_t> added;
    for (std::size_t j = 0; j < n2; j += kPollEvery) {
        pollInterrupt();
        index.insertRange(1, j, std::min(n2, j + kPollEvery), &added);
    }
    if (added.empty()) {
        return first;
    }
    checkSize(n1 + added.size(), 0);
    // Every added tuple is appended through the insertion path, so it prints
    // its trace; the cells go in column by column.
    printTempTraces(first.attributeList().size(), added.size());
    auto& attributes = first.mutableAttributeList();
    const auto& from = second.attributeList();
    for (std::size_t c = 0; c < attributes.size(); ++c) {
        attributes[c].mutableColumn().appendRows(from[c].column(), added);
        attributes[c].syncCount();
    }
    return first;
}

Relation DBEngine::setDiff(Relation first, const Relation& second) {
    if (!unionCompatible(first, second)) {
        out().line(msg::kDiffIncompatible);
        out().line(msg::kReturningFirst);
        return first;
    }
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    if (n1 == 0 || n2 == 0) {
        first.setTableName("TEMP");
        return first;
    }
    TupleIndex index({columnsOf(first), columnsOf(second)}, n2);
    for (std::size_t j = 0; j < n2; j += kPollEvery) {
        pollInterrupt();
        index.insertRange(1, j, std::min(n2, j + kPollEvery), nullptr);
    }
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < n1; i += kPollEvery) {
        pollInterrupt();
        index.missingInRange(0, i, std::min(n1, i + kPollEvery), kept);
    }
    Relation result = first.withRows(kept);
    result.setTableName("TEMP");
    return result;
}

Relation DBEngine::crossProduct(const Relation& first, const Relation& second) {
    std::size_t n1 = first.tupleCount();
    std::size_t n2 = second.tupleCount();
    checkSize(n2 != 0 && n1 > SIZE_MAX / n2 ? SIZE_MAX : n1 * n2,
              first.attributeList().size() + second.attributeList().size());
    std::vector<Attribute> attributes;
    for (const Attribute& a : first.attributeList()) {
        attributes.push_back(a.emptyCopy());
    }
    for (const Attribute& a : second.attributeList()) {
        attributes.push_back(a.emptyCopy());
    }
    std::size_t width1 = first.attributeList().size();
    if (n1 > 0 && n2 > 0) {
        std::size_t total = n1 * n2;
        printTempTraces(attributes.size(), total);
        for (std::size_t c = 0; c < attributes.size(); ++c) {
            bool left = c < width1;
            const CellColumn& from = left ? first.attributeList()[c].column()
                                          : second.attributeList()[c - width1].column();
            CellColumn& to = attributes[c].mutableColumn();
            std::size_t bytes = left ? from.byteSize() * n2 : from.byteSize() * n1;
            to.reserve(total, bytes);
            // In slices of kPollEvery cells, so that one long operand (the
            // other holding a single tuple) is interruptible as well.
            for (std::size_t i = 0; i < n1; ++i) {
                for (std::size_t j = 0; j < n2; j += kPollEvery) {
                    pollInterrupt();
                    std::size_t slice = std::min(kPollEvery, n2 - j);
                    if (left) {
                        to.appendRepeated(from, i, slice);
                    } else {
                        to.appendRange(from, j, j + slice);
                    }
                }
            }
            attributes[c].syncCount();
        }
    }
    return Relation("TEMP", std::move(attributes));
}
