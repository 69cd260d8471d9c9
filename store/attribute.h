// One column of a relation: its name, type text, key flag, declared VARCHAR
// length and its cells, in tuple order.
//
// An Attribute is a plain value: copies are independent of each other. The
// cells are shared between copies until one of them changes (copy on write),
// so copying a column of a million cells costs no more than copying its name.
// Every accessor that returns text returns a copy, except the `cell` and
// `cells` views, which stay valid until this attribute next changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/cell_column.h"

class Attribute {
  public:
    Attribute() = default;
    // VARCHAR length 20.
    Attribute(std::string name, std::string type, bool key);
    Attribute(std::string name, std::string type, bool key, int length);

    void addCell(std::string_view value);
    // Precondition: 0 <= index < getSize(); out of range does nothing.
    void removeCell(int index);
    // Copy of cell `index`; the empty text when out of range.
    std::string operator[](int index) const;
    std::vector<std::string> getValues() const;
    std::string getName() const { return name; }
    void setName(std::string newName) { name = std::move(newName); }
    std::string getType() const { return type; }
    bool isKey() const { return key; }
    int getSize() const { return cellCount; }
    // Prints the attribute block: hyphens, name, type line, empty line, cells, hyphens.
    void display() const;
    // Prints a type as the type line shows it: the type, and for exactly
    // "VARCHAR" its declared length in parentheses (no line break).
    static void writeType(std::string_view type, int varcharLength);
    void clearAllValues();
    // Keeps the first `cells` cells and drops the rest.
    void truncate(std::size_t cells);

    // Views and helpers for the engine: no copies of cell text.
    const std::string& nameRef() const { return name; }
    const std::string& typeRef() const { return type; }
    int getVarcharLength() const { return varcharLength; }
    std::size_t cellCountExact() const { return cells ? cells->size() : 0; }
    std::string_view cell(std::size_t index) const { return (*cells)[index]; }
    const CellColumn& column() const;
    // The cells for changing; detaches them from copies first. Call
    // `syncCount` after changing them.
    CellColumn& mutableColumn();
    void syncCount();
    // This attribute's name, type, key and length without cells.
    Attribute emptyCopy() const;
    // Replaces all cells.
    void setColumn(CellColumn column);
    // Replaces the cells with those of `other` (shared, not copied).
    void shareCellsOf(const Attribute& other);

  private:
    std::shared_ptr<CellColumn> cells;
    std::string name;
    std::string type;
    bool key = false;
    std::int32_t cellCount = 0;
    std::int32_t varcharLength = 0;
};
