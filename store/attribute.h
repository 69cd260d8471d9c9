// One column of a relation: its name, type text, key flag, declared VARCHAR
// length and its cells, in tuple order.
//
// An Attribute is a plain value: copies are independent of each other. The
// cells are shared between copies until one of them changes (copy on write),
// so copying a column of a million cells costs no more than copying its name.
//
// Two interfaces, one per purpose:
//   - The first block below is the column's public interface as a value: it
//     takes and returns copies (text as std::string, cells as a vector) and
//     is safe whatever the caller does with the results.
//   - The second block is what the engine and the language use: views that
//     copy no cell text (`cell`, `column`, `nameRef`, `typeRef`), valid until
//     this attribute next changes, and bulk appends. Every change keeps the
//     cell count in step by itself: the count is the number of cells, and
//     there is no separate number to keep right.
// Members of the first block marked "(not called by the program)" are kept
// for users of the class; the program's own code uses the second block.
//
// Every change is all or nothing: when an allocation fails part-way it
// throws std::bad_alloc and the attribute is left as it was. A column holds
// at most CellColumn::kMaxCells cells.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/cell_column.h"

class Attribute {
  public:
    // The VARCHAR length of an attribute made without one.
    static constexpr int kDefaultVarcharLength = 20;

    Attribute() = default;
    // VARCHAR length kDefaultVarcharLength.
    Attribute(std::string name, std::string type, bool key);
    Attribute(std::string name, std::string type, bool key, int length);

    // The interface of copies.
    void addCell(std::string_view value) { ownColumn().push_back(value); }
    // Precondition: 0 <= index < getSize(); out of range does nothing
    // (called only by Relation's removals, which the program does not call).
    void removeCell(int index);
    // Copy of cell `index`; the empty text when out of range (not called by the program).
    std::string operator[](int index) const;
    // Copies of every cell (not called by the program).
    std::vector<std::string> getValues() const;
    // Name, type text and key flag. Only setName is called by the program
    // (DBEngine::rename, through Relation::attributeAt); it reads names and
    // types through nameRef and typeRef, and nothing reads the key flag.
    std::string getName() const { return name; }
    void setName(std::string newName) { name = std::move(newName); }
    std::string getType() const { return type; }
    bool isKey() const { return key; }
    int getSize() const { return static_cast<int>(cellCount()); }
    // Prints the attribute block: hyphens, name, type line, empty line, cells, hyphens.
    void display() const;
    // Prints a type as the type line shows it: the type, and for exactly
    // "VARCHAR" its declared length in parentheses (no line break).
    static void writeType(std::string_view type, int varcharLength);
    // This attribute's type as writeType prints it.
    std::string typeText() const;
    // Removes every cell (not called by the program).
    void clearAllValues();

    // The program's interface: views and bulk changes.
    const std::string& nameRef() const { return name; }
    const std::string& typeRef() const { return type; }
    int getVarcharLength() const { return varcharLength; }
    std::size_t cellCount() const { return cells ? cells->size() : 0; }
    // Cell `index`. Precondition: index < cellCount().
    std::string_view cell(std::size_t index) const { return (*cells)[index]; }
    const CellColumn& column() const;
    // Appends cells first..last-1 of `from`.
    void appendCells(const CellColumn& from, std::size_t first, std::size_t last);
    // Appends the cells of `from` at `rows`, in that order.
    void appendRows(const CellColumn& from, std::span<const std::uint32_t> rows);
    // Appends cell `index` of `from` `times` times.
    void appendRepeated(const CellColumn& from, std::size_t index, std::size_t times);
    // Makes room for `cells` cells of `bytes` bytes in all, so that appends
    // up to that size allocate nothing.
    void reserve(std::size_t cells, std::size_t bytes);
    // Keeps the first `cells` cells and drops the rest.
    void truncate(std::size_t cells);
    // This attribute's name, type, key and length without cells.
    Attribute emptyCopy() const;
    // Replaces all cells.
    void setColumn(CellColumn column);
    // Replaces the cells with those of `other` (shared, not copied).
    void shareCellsOf(const Attribute& other);

  private:
    // The cells for changing, detached from copies first (inline when they
    // are this attribute's alone: every appended cell asks).
    CellColumn& ownColumn() {
        if (cells && cells.use_count() == 1) {
            return *cells;
        }
        return detachColumn();
    }
    CellColumn& detachColumn();

    std::shared_ptr<CellColumn> cells;
    std::string name;
    std::string type;
    bool key = false;
    std::int32_t varcharLength = 0;
};
