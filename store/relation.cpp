// Relation values; see relation.h.
#include "store/relation.h"

#include <algorithm>

#include "store/interrupt.h"
#include "store/messages.h"
#include "store/output.h"

namespace {
constexpr std::string_view kRelationRule = "--------------------------";
}

Relation::Relation(std::string tableName) : tableName(std::move(tableName)) {}

Relation::Relation(std::string tableName, std::vector<Attribute> attributes)
    : tableName(std::move(tableName)),
      attributes(std::move(attributes)),
      attributeCount(static_cast<std::int32_t>(this->attributes.size())) {}

Attribute Relation::operator[](int index) const {
    if (index < 0 || index >= attributeCount) {
        return Attribute();
    }
    return attributes[static_cast<std::size_t>(index)];
}

std::vector<std::string> Relation::getAttributeNames() const {
    std::vector<std::string> names;
    names.reserve(attributes.size());
    for (const Attribute& a : attributes) {
        names.push_back(a.getName());
    }
    return names;
}

int Relation::attributeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].nameRef() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Relation::isAttribute(std::string_view name) const {
    return attributeIndex(name) >= 0;
}

Attribute& Relation::getAttributeByName(std::string_view name) {
    int index = attributeIndex(name);
    if (index >= 0) {
        return attributes[static_cast<std::size_t>(index)];
    }
    out().write(msg::kNoSuchAttribute);
    static Attribute scratch;
    scratch = Attribute();
    return scratch;
}

void Relation::renameAttribute(std::string_view oldName, std::string newName) {
    int index = attributeIndex(oldName);
    if (index < 0) {
        out().write(msg::kNoSuchAttribute);
        return;
    }
    attributes[static_cast<std::size_t>(index)].setName(std::move(newName));
}

std::vector<std::string> Relation::getTuple(int index) const {
    std::vector<std::string> tuple;
    if (index < 0) {
        return tuple;
    }
    for (const Attribute& a : attributes) {
        if (static_cast<std::size_t>(index) < a.cellCountExact()) {
            tuple.emplace_back(a.cell(static_cast<std::size_t>(index)));
        }
    }
    return tuple;
}

void Relation::insertAttributes(std::vector<Attribute> more) {
    for (Attribute& a : more) {
        attributes.push_back(std::move(a));
    }
    attributeCount = static_cast<std::int32_t>(attributes.size());
}

void Relation::printTrace(std::string_view name, std::size_t attributeCount, std::size_t values,
                          std::size_t times) {
    std::string trace(name);
    trace += ' ';
    trace += std::to_string(attributeCount);
    trace += '\n';
    trace += std::to_string(values);
    trace += '\n';
    Output& o = out();
    if (times == 1) {
        o.write(trace);
        return;
    }
    // Many traces go out in blocks of kTraceRun, written at once.
    constexpr std::size_t kTraceRun = 1024;
    std::string traces;
    traces.reserve(trace.size() * std::min(times, kTraceRun));
    for (std::size_t k = 0; k < std::min(times, kTraceRun); ++k) {
        traces += trace;
    }
    for (std::size_t done = 0; done < times; done += kTraceRun) {
        if ((done & (kPollEvery - 1)) == 0) {
            pollInterrupt();
        }
        std::size_t run = std::min(kTraceRun, times - done);
        o.write(std::string_view(traces).substr(0, run * trace.size()));
    }
}

void Relation::insertTuple(const std::vector<std::string>& values) {
    std::vector<std::string_view> views(values.begin(), values.end());
    insertTupleViews(views);
}

void Relation::insertTupleViews(const std::vector<std::string_view>& values) {
    printTrace(tableName, attributes.size(), values.size());
    if (values.size() != attributes.size()) {
        out().write(msg::kInsertSizes);
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        attributes[i].addCell(values[i]);
    }
}

void Relation::insertFromRelation(Relation other) {
    if (other.attributeCount != attributeCount) {
        out().write(msg::kInsertSizes);
        return;
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].nameRef() != other.attributes[i].nameRef()) {
            out().write(msg::kInsertAttributes);
            return;
        }
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const CellColumn& from = other.attributes[i].column();
        attributes[i].mutableColumn().appendRange(from, 0, from.size());
        attributes[i].syncCount();
    }
}

void Relation::removeTuple(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tupleCount()) {
        out().line(msg::kDeleteOutOfBounds);
        return;
    }
    for (Attribute& a : attributes) {
        a.removeCell(index);
    }
}

void Relation::removeFromTuple(int attributeIndex, int cellIndex) {
    if (attributeIndex < 0 || attributeIndex >= attributeCount || cellIndex < 0 ||
        cellIndex >= attributes[static_cast<std::size_t>(attributeIndex)].getSize()) {
        out().line(msg::kDeleteOutOfBounds);
        return;
    }
    attributes[static_cast<std::size_t>(attributeIndex)].removeCell(cellIndex);
}

void Relation::display() const {
    Output& o = out();
    o.line(kRelationRule);
    o.line(tableName);
    for (const Attribute& a : attributes) {
        a.display();
    }
    o.line(kRelationRule);
}

Relation Relation::withRows(const std::vector<std::uint32_t>& rows) const {
    std::vector<Attribute> kept;
    kept.reserve(attributes.size());
    for (const Attribute& a : attributes) {
        Attribute copy = a.emptyCopy();
        if (rows.size() == a.cellCountExact()) {
            copy.shareCellsOf(a);
        } else {
            copy.mutableColumn().appendRows(a.column(), rows);
            copy.syncCount();
        }
        kept.push_back(std::move(copy));
    }
    return Relation(tableName, std::move(kept));
}
