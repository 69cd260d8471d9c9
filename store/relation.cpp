// Relation values; see relation.h.
#include "store/relation.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "store/interrupt.h"
#include "store/memory_budget.h"
#include "store/messages.h"
#include "store/output.h"

namespace {
constexpr std::string_view kRelationRule = "--------------------------";
}

Relation::Relation(std::string tableName) : tableName(std::move(tableName)) {}

Relation::Relation(std::string tableName, std::vector<Attribute> attributes)
    : tableName(std::move(tableName)), attributes(std::move(attributes)) {}

Attribute Relation::operator[](int index) const {
    if (index < 0 || index >= getSize()) {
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

// Scans in attribute order and stops at the first match, so of several attributes with the same
// name only the earliest is ever found. The comparison is exact, byte for byte.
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
    // The new version is taken before the lookup because the caller may change cells through the
    // returned reference later, when this class no longer sees it. A failed lookup takes one too.
    changed();
    int index = attributeIndex(name);
    if (index >= 0) {
        return attributes[static_cast<std::size_t>(index)];
    }
    out().report(msg::kNoSuchAttribute);
    static Attribute scratch;
    // A caller may have written into the scratch attribute after an earlier miss, so it is blanked
    // before being handed out again.
    scratch = Attribute();
    return scratch;
}

void Relation::renameAttribute(std::string_view oldName, std::string newName) {
    int index = attributeIndex(oldName);
    if (index < 0) {
        out().report(msg::kNoSuchAttribute);
        return;
    }
    // No new version here: the version tells tuples apart, and a new name leaves the cells as they
    // were.
    attributes[static_cast<std::size_t>(index)].setName(std::move(newName));
}

std::vector<std::string> Relation::getTuple(int index) const {
    std::vector<std::string> tuple;
    if (index < 0) {
        return tuple;
    }
    for (const Attribute& a : attributes) {
        // Columns can differ in length after removeFromTuple. With columns of 3 and 2 cells, index
        // 2 gives one value, so a value's position need not match its attribute's.
        if (static_cast<std::size_t>(index) < a.cellCount()) {
            tuple.emplace_back(a.cell(static_cast<std::size_t>(index)));
        }
    }
    return tuple;
}

void Relation::insertAttributes(std::vector<Attribute> more) {
    changed();
    // Reserving first keeps the push_backs from reallocating, so a failure to grow the list comes
    // before any attribute has been added.
    attributes.reserve(attributes.size() + more.size());
    for (Attribute& a : more) {
        attributes.push_back(std::move(a));
    }
}

void Relation::reserveFor(const Relation& more) {
    if (more.attributes.size() != attributes.size() || more.tupleCount() == 0) {
        return;
    }
    // Sums the need over all columns before any of them grows. A column of 1000 cells holding 5000
    // bytes counts 1000 * 8 + 5000 = 13000.
    std::size_t needed = 0;
    for (const Attribute& a : more.attributes) {
        // Cell bytes and an end offset per cell, beside what is there.
        needed = memory::saturatingAdd(
            needed, memory::saturatingMulAdd(a.cellCount(), 8, a.column().byteSize()));
    }
    if (needed >= memory::kCheckedAllocation) {
        memory::require(needed);  // small ones are left to the allocator
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        Attribute& a = attributes[i];
        const Attribute& b = more.attributes[i];
        // The arguments are totals, cells and bytes already present plus those to come, not the
        // increase alone.
        a.reserve(a.cellCount() + b.cellCount(), a.column().byteSize() + b.column().byteSize());
    }
}

void Relation::truncate(std::size_t tuples) {
    // The version moves forward even when this takes back a failed append: the tuples are the
    // earlier ones again, but under a new number.
    changed();
    for (Attribute& a : attributes) {
        a.truncate(tuples);
    }
}

void Relation::printTrace(std::string_view name, std::size_t attributeCount, std::size_t values,
                          std::size_t times) {
    Output& o = out();
    // Two numbers of at most 20 digits and three separators.
    constexpr std::size_t kNumbers = 43;
    if (times == 1 && name.size() <= Output::kCapacity - kNumbers) {
        // One trace for each replayed INSERT, written in place.
        char* at = o.claim(name.size() + kNumbers);
        copyBytes(at, name.data(), name.size());
        at += name.size();
        // With both numbers below 10 each is one digit. For name "T", 2 attributes and 2 values
        // the text is "T 2", a line break, "2", and the line break added after the branches.
        if (attributeCount < 10 && values < 10) {
            // The usual few attributes: the rest of the trace is four bytes.
            char rest[4] = {' ', static_cast<char>('0' + attributeCount), '\n',
                            static_cast<char>('0' + values)};
            std::memcpy(at, rest, sizeof rest);
            at += sizeof rest;
        } else {
            *at++ = ' ';
            at = std::to_chars(at, at + 20, attributeCount).ptr;
            *at++ = '\n';
            at = std::to_chars(at, at + 20, values).ptr;
        }
        *at++ = '\n';
        // `at` is one past the last byte written, which may be well short of the room claimed.
        o.commit(at);
        return;
    }
    std::string trace(name);
    trace += ' ';
    trace += std::to_string(attributeCount);
    trace += '\n';
    trace += std::to_string(values);
    trace += '\n';
    // Many traces go out in blocks of kTraceRun, written at once.
    constexpr std::size_t kTraceRun = 1024;
    std::string traces;
    traces.reserve(trace.size() * std::min(times, kTraceRun));
    for (std::size_t k = 0; k < std::min(times, kTraceRun); ++k) {
        traces += trace;
    }
    // 2500 traces go out as runs of 1024, 1024 and 452. With `times` 0 the block is empty and
    // nothing is written.
    for (std::size_t done = 0; done < times; done += kTraceRun) {
        // The mask works as a remainder only while kPollEvery is a power of two. The first block,
        // at done == 0, always polls.
        if ((done & (kPollEvery - 1)) == 0) {
            pollInterrupt();
        }
        std::size_t run = std::min(kTraceRun, times - done);
        // Every trace has the same length, so this prefix ends exactly after `run` whole traces.
        o.write(std::string_view(traces).substr(0, run * trace.size()));
    }
}

void Relation::insertTuple(const std::vector<std::string>& values) {
    // The views point into `values`, which outlives the call, so no text is copied here.
    std::vector<std::string_view> views(values.begin(), values.end());
    insertTupleViews(views);
}

void Relation::insertTupleViews(std::span<const std::string_view> values, bool traced) {
    changed();
    if (traced) {
        // Printed before the sizes are compared, so a tuple refused for its size still leaves its
        // trace ahead of the message.
        printTrace(tableName, attributes.size(), values.size());
    }
    if (values.size() != attributes.size()) {
        out().report(msg::kInsertSizes);
        return;
    }
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            attributes[i].addCell(values[i]);
        }
    } catch (...) {
        // The cells go in in order, each whole or not at all: the last
        // attribute has none of this tuple yet, and holds as many cells as
        // every attribute did before.
        truncate(attributes.back().cellCount());
        throw;
    }
}

void Relation::insertFromRelation(Relation other) {
    changed();
    if (other.attributes.size() != attributes.size()) {
        out().report(msg::kInsertSizes);
        return;
    }
    // All names are compared before the first cell is appended, so a mismatch in the last
    // attribute still leaves every column untouched.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].nameRef() != other.attributes[i].nameRef()) {
            out().report(msg::kInsertAttributes);
            return;
        }
    }
    std::size_t before = tupleCount();
    try {
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const CellColumn& from = other.attributes[i].column();
            attributes[i].appendCells(from, 0, from.size());
        }
    } catch (...) {
        truncate(before);
        throw;
    }
}

void Relation::removeTuple(int index) {
    changed();
    if (index < 0 || static_cast<std::size_t>(index) >= tupleCount()) {
        out().reportLine(msg::kDeleteOutOfBounds);
        return;
    }
    // On copies that share the cells, so that a failure part-way changes nothing.
    std::vector<Attribute> changed = attributes;
    // In this scope `changed` is the local vector and hides the method, which is why the method is
    // called at the top.
    for (Attribute& a : changed) {
        a.removeCell(index);
    }
    // The swap cannot fail, so the removal shows in every column at once or, after an earlier
    // throw, in none.
    attributes.swap(changed);
}

void Relation::removeFromTuple(int attributeIndex, int cellIndex) {
    changed();
    // The order of the tests matters: attributeIndex is known to be in range before it is used to
    // reach the column whose size limits cellIndex.
    if (attributeIndex < 0 || attributeIndex >= getSize() || cellIndex < 0 ||
        cellIndex >= attributes[static_cast<std::size_t>(attributeIndex)].getSize()) {
        out().reportLine(msg::kDeleteOutOfBounds);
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

void Relation::requireRoomFor(const Relation& from, std::span<const std::uint32_t> rows) {
    // All of each column is a bound for the cells at `rows`: when even that
    // is small, the cells need not be measured.
    std::size_t bound = 0;
    for (const Attribute& a : from.attributes) {
        bound = memory::saturatingAdd(
            bound, memory::saturatingMulAdd(rows.size(), 8, a.column().byteSize()));
    }
    if (bound < memory::kCheckedAllocation) {
        return;
    }
    // Nor when the bound fits what is left: measuring the cells at `rows`
    // is a pass over all of them, as long as the copy itself.
    std::size_t left = memory::available();
    if (bound <= left) {
        return;
    }
    // The exact pass runs only when the bound is both large and beyond what is left, for example
    // when a few rows are picked from a very large column.
    std::size_t needed = 0;
    for (const Attribute& a : from.attributes) {
        needed = memory::saturatingAdd(
            needed, memory::saturatingMulAdd(rows.size(), 8, a.column().bytesAt(rows)));
    }
    if (needed >= memory::kCheckedAllocation && needed > left) {
        throw std::bad_alloc();
    }
}

Relation Relation::withRows(std::span<const std::uint32_t> rows) const {
    // As many rows as tuples means every tuple, given that `rows` is ascending without repeats: of
    // 3 tuples, {0, 1, 2} shares the columns while {0, 2} copies. Sharing needs no room for cells,
    // so the check is skipped.
    if (rows.size() != tupleCount()) {
        requireRoomFor(*this, rows);
    }
    std::vector<Attribute> kept;
    kept.reserve(attributes.size());
    for (const Attribute& a : attributes) {
        Attribute copy = a.emptyCopy();
        if (rows.size() == a.cellCount()) {
            copy.shareCellsOf(a);
        } else {
            copy.appendRows(a.column(), rows);
        }
        kept.push_back(std::move(copy));
    }
    return Relation(tableName, std::move(kept));
}

AppendRollback::AppendRollback(std::vector<Relation*> relations)
    : relations_(std::move(relations)) {
    tuples_.reserve(relations_.size());
    // Reads the member, since the parameter has been moved from.
    for (const Relation* r : relations_) {
        tuples_.push_back(r->tupleCount());
    }
}

AppendRollback::~AppendRollback() {
    // After dismiss the list is empty and the loop does nothing. Otherwise each relation is cut to
    // its recorded count, on a normal exit as well as during unwinding.
    for (std::size_t k = 0; k < relations_.size(); ++k) {
        relations_[k]->truncate(tuples_[k]);
    }
}
