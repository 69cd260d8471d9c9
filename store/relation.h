// A named table: an ordered list of attributes (columns). Tuple i is cell i of
// every attribute, in attribute order; the tuple count is the cell count of
// the first attribute, 0 without attributes.
//
// A Relation is a plain value: copying it copies its attributes, which share
// their cells until one side changes them.
//
// Two interfaces, one per purpose, as in attribute.h:
//   - The first block is the relation's public interface as a value: copies
//     in and out, except `getAttributeByName` (a reference into this
//     relation, valid until its attributes next change). Its failures print
//     their message and leave the relation unchanged. Members marked "(not
//     called by the program)" are kept for users of the class.
//   - The second block is what the engine and the language use: const views
//     of the attributes, one attribute at a time for changing (so the list
//     itself, and with it the attribute count, changes only through the
//     first block), and bulk operations.
// Every change is all or nothing, also when an allocation fails part-way:
// it throws std::bad_alloc and the relation is left as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/attribute.h"

class Relation {
  public:
    explicit Relation(std::string tableName);
    Relation(std::string tableName, std::vector<Attribute> attributes);

    // The interface of copies.
    // getTableName is not called by the program, which reads nameRef.
    std::string getTableName() const { return tableName; }
    void setTableName(std::string newName) { tableName = std::move(newName); }
    // Copies of the attributes (not called by the program).
    std::vector<Attribute> getAttributes() const { return attributes; }
    // Copy of attribute `index`; a default attribute when out of range (not
    // called by the program).
    Attribute operator[](int index) const;
    std::vector<std::string> getAttributeNames() const;
    // True when some attribute is named `name` (not called by the program,
    // which asks attributeIndex).
    bool isAttribute(std::string_view name) const;
    // The first attribute named `name`. When there is none, prints the lookup
    // message (no line break) and returns a blank scratch attribute that
    // belongs to no relation and is blanked again by the next such call. The
    // program reaches it only through `equality` (db_engine.h), which nothing
    // in the program calls; the evaluators ask attributeIndex.
    Attribute& getAttributeByName(std::string_view name);
    // Renames the first attribute named `oldName`; prints the lookup message
    // when there is none (not called by the program: DBEngine::rename renames
    // by position).
    void renameAttribute(std::string_view oldName, std::string newName);
    int getSize() const { return static_cast<int>(attributes.size()); }
    // Cells of tuple `index`, one per attribute that has that many cells
    // (not called by the program).
    std::vector<std::string> getTuple(int index) const;
    // (not called by the program)
    void insertAttributes(std::vector<Attribute> more);
    // Prints the insertion trace (with views: when `traced`, as the run's
    // settings say), then appends the tuple when the sizes match (the program
    // calls the form with views).
    void insertTuple(const std::vector<std::string>& values);
    void insertTupleViews(std::span<const std::string_view> values, bool traced = true);
    // Appends the tuples of `other` when its attributes have the same names
    // in the same order (not called by the program).
    void insertFromRelation(Relation other);
    // (not called by the program)
    void removeTuple(int index);
    // (not called by the program)
    void removeFromTuple(int attributeIndex, int cellIndex);
    void display() const;

    // The program's interface: views and bulk changes.
    const std::string& nameRef() const { return tableName; }
    std::size_t tupleCount() const {
        return attributes.empty() ? 0 : attributes.front().cellCount();
    }
    const std::vector<Attribute>& attributeList() const { return attributes; }
    // Attribute `index` for changing its cells. Precondition: index < getSize().
    Attribute& attributeAt(std::size_t index) {
        changed();
        return attributes[index];
    }
    // Tells the states of a relation's tuples apart over the whole run: two
    // relations of the same number hold the same tuples. A copy keeps the
    // number of what it copied; every change of tuples (or a way to change
    // them handed out) takes a new one. Indexes kept beside a relation
    // (DBEngine's, of the tuples a set holds) test it to know they still fit.
    std::uint64_t contentVersion() const { return version_; }
    // Makes room to append every tuple of `more` (when it has as many
    // attributes), so that those appends allocate nothing more; throws
    // std::bad_alloc when that room cannot be had, changing nothing.
    void reserveFor(const Relation& more);
    // Keeps the first `tuples` tuples of every attribute: takes back appends
    // that went in before a failure.
    void truncate(std::size_t tuples);
    // A copy holding only the tuples at `rows` (ascending), in that order.
    // Columns whose every tuple stays are shared, not copied.
    Relation withRows(std::span<const std::uint32_t> rows) const;
    // The memory that appending the tuples of `from` at `rows` takes (cells
    // and their ends), checked against the memory budget when it is large:
    // throws std::bad_alloc when it cannot be had.
    static void requireRoomFor(const Relation& from, std::span<const std::uint32_t> rows);
    // Index of the first attribute named `name`, or -1.
    int attributeIndex(std::string_view name) const;
    // Prints the insertion trace `times` times: "name count" and the number
    // of values given, as appending that many tuples one by one would.
    // Interruptible between blocks of traces. Callers leave it out when the
    // run hides the traces (RunSettings::traces).
    static void printTrace(std::string_view tableName, std::size_t attributeCount,
                           std::size_t values, std::size_t times = 1);

  private:
    static std::uint64_t nextVersion() {
        static std::uint64_t last = 0;
        return ++last;
    }
    void changed() { version_ = nextVersion(); }

    std::string tableName;
    std::vector<Attribute> attributes;
    std::uint64_t version_ = nextVersion();
};

// Takes back every tuple appended to the given relations after its
// construction when it is destroyed undismissed: a statement that appends to
// several relations, or many tuples, holds one for as long as it appends, so
// that any unwinding (an interrupt, a failed allocation, an error) leaves
// the relations as they were. The relations must outlive it.
class AppendRollback {
  public:
    explicit AppendRollback(std::vector<Relation*> relations);
    ~AppendRollback();
    AppendRollback(const AppendRollback&) = delete;
    AppendRollback& operator=(const AppendRollback&) = delete;
    // The appends are kept.
    void dismiss() { relations_.clear(); }

  private:
    std::vector<Relation*> relations_;
    std::vector<std::size_t> tuples_;
};
