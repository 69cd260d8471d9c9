// A named table: an ordered list of attributes (columns). Tuple i is cell i of
// every attribute, in attribute order; the tuple count is the cell count of
// the first attribute, 0 without attributes.
//
// A Relation is a plain value: copying it copies its attributes, which share
// their cells until one side changes them. Every accessor returns a copy,
// except `getAttributeByName` (a reference into this relation, valid until
// its attributes next change) and the const views used by the engine.
// Failures print their message and leave the relation unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/attribute.h"

class Relation {
  public:
    explicit Relation(std::string tableName);
    Relation(std::string tableName, std::vector<Attribute> attributes);

    std::string getTableName() const { return tableName; }
    void setTableName(std::string newName) { tableName = std::move(newName); }
    std::vector<Attribute> getAttributes() const { return attributes; }
    // Copy of attribute `index`; a default attribute when out of range.
    Attribute operator[](int index) const;
    std::vector<std::string> getAttributeNames() const;
    bool isAttribute(std::string_view name) const;
    // The first attribute named `name`. When there is none, prints the lookup
    // message (no line break) and returns a blank scratch attribute that
    // belongs to no relation; callers that cannot be sure of a name ask
    // `isAttribute` first.
    Attribute& getAttributeByName(std::string_view name);
    void renameAttribute(std::string_view oldName, std::string newName);
    int getSize() const { return attributeCount; }
    // Cells of tuple `index`, one per attribute that has that many cells.
    std::vector<std::string> getTuple(int index) const;
    void insertAttributes(std::vector<Attribute> more);
    // Prints the insertion trace, then appends the tuple when the sizes match.
    void insertTuple(const std::vector<std::string>& values);
    void insertTupleViews(const std::vector<std::string_view>& values);
    void insertFromRelation(Relation other);
    void removeTuple(int index);
    void removeFromTuple(int attributeIndex, int cellIndex);
    void display() const;

    // Engine views.
    const std::string& nameRef() const { return tableName; }
    std::size_t tupleCount() const {
        return attributes.empty() ? 0 : attributes.front().cellCountExact();
    }
    const std::vector<Attribute>& attributeList() const { return attributes; }
    std::vector<Attribute>& mutableAttributeList() { return attributes; }
    // A copy holding only the tuples at `rows` (ascending), in that order.
    // Columns whose every tuple stays are shared, not copied.
    Relation withRows(const std::vector<std::uint32_t>& rows) const;
    // Index of the first attribute named `name`, or -1.
    int attributeIndex(std::string_view name) const;
    // Prints the insertion trace `times` times: "name count" and the number
    // of values given, as appending that many tuples one by one would.
    // Interruptible between blocks of traces.
    static void printTrace(std::string_view tableName, std::size_t attributeCount,
                           std::size_t values, std::size_t times = 1);

  private:
    std::string tableName;
    std::vector<Attribute> attributes;
    std::int32_t attributeCount = 0;
};
