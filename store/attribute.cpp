// Column values; see attribute.h.
#include "store/attribute.h"

#include <charconv>

#include "store/grammar.h"
#include "store/interrupt.h"
#include "store/output.h"

namespace {
// One shared empty column lets column() return a reference even when no cells were ever allocated.
const CellColumn& emptyColumn() {
    static const CellColumn empty;
    return empty;
}
constexpr std::string_view kAttributeRule = "-------------";
}  // namespace

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, kDefaultVarcharLength) {}

Attribute::Attribute(std::string name, std::string type, bool key, int length)
    : name(std::move(name)), type(std::move(type)), key(key), varcharLength(length) {}

const CellColumn& Attribute::column() const {
    return cells ? *cells : emptyColumn();
}

// Called when the cells are missing or shared. The copy is complete before it is assigned, so a
// failed allocation leaves the old cells in place, and other attributes holding the old column go
// on seeing it unchanged.
CellColumn& Attribute::detachColumn() {
    if (!cells) {
        cells = std::make_shared<CellColumn>();
    } else if (cells.use_count() > 1) {
        cells = std::make_shared<CellColumn>(*cells);
    }
    return *cells;
}

void Attribute::appendCells(const CellColumn& from, std::size_t first, std::size_t last) {
    ownColumn().appendRange(from, first, last);
}

void Attribute::appendRows(const CellColumn& from, std::span<const std::uint32_t> rows) {
    ownColumn().appendRows(from, rows);
}

void Attribute::appendRepeated(const CellColumn& from, std::size_t index, std::size_t times) {
    ownColumn().appendRepeated(from, index, times);
}

void Attribute::reserve(std::size_t cells, std::size_t bytes) {
    ownColumn().reserve(cells, bytes);
}

void Attribute::removeCell(int index) {
    // An attribute without cells has a count of 0, so every index returns here, before ownColumn
    // would allocate or copy a column for nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= cellCount()) {
        return;
    }
    ownColumn().erase(static_cast<std::size_t>(index));
}

std::string Attribute::operator[](int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= cellCount()) {
        return std::string();
    }
    return std::string(cell(static_cast<std::size_t>(index)));
}

std::vector<std::string> Attribute::getValues() const {
    std::vector<std::string> values;
    const CellColumn& col = column();
    values.reserve(col.size());
    for (std::size_t i = 0; i < col.size(); ++i) {
        values.emplace_back(col[i]);
    }
    return values;
}

void Attribute::display() const {
    Output& o = out();
    o.line(kAttributeRule);
    o.line(name);
    writeType(type, varcharLength);
    o.write("\n\n");
    const CellColumn& col = column();
    // Here `cells` is the reader handed in by read, not the member it hides. The inner lambda
    // takes it by reference so that its position carries over from one slice to the next.
    col.read(0, [&](auto cells) {
        forEachSlice(col.size(), [&](std::size_t begin, std::size_t end) {
            o.lines(end - begin, [&cells] { return cells.next(); });
        });
    });
    o.line(kAttributeRule);
}

void Attribute::writeType(std::string_view type, int varcharLength) {
    Output& o = out();
    o.write(type);
    if (type == grammar::kVarchar) {
        o.put('(');
        o.writeInt(varcharLength);
        o.put(')');
    }
}

std::string Attribute::typeText() const {
    // Has to agree with writeType: only the exact VARCHAR type gets a length, so 20 gives
    // "VARCHAR(20)", and any other type comes back as it is.
    if (type != grammar::kVarchar) {
        return type;
    }
    // Made in place: the explanations ask for it for every attribute of
    // every relation a statement reads.
    char digits[16];
    // A 32-bit integer takes at most 11 characters, sign included, so 16 always suffice and the
    // error code needs no check.
    char* end = std::to_chars(digits, digits + sizeof digits, varcharLength).ptr;
    std::string text;
    // The 2 is for the parentheses: 7 + 2 + 2 = 11 bytes for "VARCHAR(20)".
    text.reserve(type.size() + static_cast<std::size_t>(end - digits) + 2);
    text += type;
    text += '(';
    text.append(digits, end);
    text += ')';
    return text;
}

void Attribute::truncate(std::size_t cells) {
    // Asking to keep as many cells as there are, or more, must not detach a shared column: with 5
    // cells, 5 does nothing, while 3 detaches and then cuts.
    if (cells < cellCount()) {
        ownColumn().truncate(cells);
    }
}

void Attribute::clearAllValues() {
    // Gives up this attribute's hold only; copies sharing the column keep their cells.
    cells.reset();
}

Attribute Attribute::emptyCopy() const {
    return Attribute(name, type, key, varcharLength);
}

void Attribute::shareCellsOf(const Attribute& other) {
    // Both now hold one column; the next change through ownColumn on either side makes that side
    // its own copy.
    cells = other.cells;
}

void Attribute::setColumn(CellColumn column) {
    // The new column is allocated before the old one is let go, so a failure leaves the previous
    // cells.
    cells = std::make_shared<CellColumn>(std::move(column));
}
