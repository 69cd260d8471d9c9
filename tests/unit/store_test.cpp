// Attribute and Relation: value semantics, lookups by name, traces, layout;
// the cell column's bulk appends and reader; short copies and comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output_capture.h"
#include "store/relation.h"
#include "store/short_bytes.h"

namespace {

// Two columns of two cells each, so the rows read (Rex, 3) and (Tom, 5). Tests below count on
// these sizes: the next inserted row gets index 2.
Relation pets() {
    Attribute name("Name", "VARCHAR", false, 8);
    name.addCell("Rex");
    name.addCell("Tom");
    Attribute age("Age", "INTEGER", false);
    age.addCell("3");
    age.addCell("5");
    return Relation("Pets", {name, age});
}

TEST(Relation, DisplayLayout) {
    CapturedOutput captured;
    pets().display();
    EXPECT_EQ(captured.take(),
              "--------------------------\nPets\n-------------\nName\nVARCHAR(8)\n\nRex\nTom\n"
              "-------------\n-------------\nAge\nINTEGER\n\n3\n5\n-------------\n"
              "--------------------------\n");
}

TEST(Attribute, TypeLineShowsLengthOnlyForExactVarchar) {
    struct Case {
        Attribute attribute;
        const char* typeLine;
    };
    // A VARCHAR made without a length shows 20. The length is added only when the type is exactly
    // "VARCHAR": "VARCHAR(20)" gets no second suffix, and lower-case "varchar" and INTEGER are
    // printed as given.
    Case cases[] = {{Attribute("a", "VARCHAR", false), "VARCHAR(20)\n"},
                    {Attribute("a", "VARCHAR", false, 5), "VARCHAR(5)\n"},
                    {Attribute("a", "INTEGER", false, 5), "INTEGER\n"},
                    {Attribute("a", "VARCHAR(20)", false), "VARCHAR(20)\n"},
                    {Attribute("a", "varchar", false), "varchar\n"}};
    for (Case& c : cases) {
        CapturedOutput captured;
        c.attribute.display();
        EXPECT_EQ(captured.take(),
                  std::string("-------------\na\n") + c.typeLine + "\n-------------\n")
            << c.typeLine;
    }
    CapturedOutput captured;
    // Name and type are both empty here, so their two lines and the blank line before the cells
    // give three empty lines between the rules.
    Attribute().display();
    EXPECT_EQ(captured.take(), "-------------\n\n\n\n-------------\n");
}

TEST(Relation, CopiesAreIndependent) {
    Relation original = pets();
    Relation copy = original;
    copy.getAttributeByName("Name").addCell("Max");
    copy.renameAttribute("Age", "Years");
    EXPECT_EQ(original.getAttributeByName("Name").getSize(), 2);
    EXPECT_EQ(original.getAttributeNames(), (std::vector<std::string>{"Name", "Age"}));
    EXPECT_EQ(copy.getAttributeByName("Name").getSize(), 3);

    Attribute column = original[0];
    column.clearAllValues();
    EXPECT_EQ(column.getSize(), 0);
    EXPECT_TRUE(column.getValues().empty());
    // After clearing, the size counts from zero again, so two new cells give 2, not 4, and the
    // column inside the original relation keeps its own.
    column.addCell("x");
    column.addCell("y");
    EXPECT_EQ(column.getSize(), 2);
    EXPECT_EQ(original[0].getValues(), (std::vector<std::string>{"Rex", "Tom"}));
}

TEST(Relation, DuplicateNamesFindTheFirst) {
    Relation r("R", {Attribute("a", "INTEGER", false), Attribute("b", "INTEGER", false),
                     Attribute("a", "INTEGER", false)});
    // Only position 0 changes; the second "a" at position 2 keeps its name.
    r.renameAttribute("a", "c");
    EXPECT_EQ(r.getAttributeNames(), (std::vector<std::string>{"c", "b", "a"}));
    CapturedOutput captured;
    r.renameAttribute("zzz", "q");
    EXPECT_EQ(captured.take(), "Failure to return: the requested attribute does not exist.");
    EXPECT_EQ(r.getAttributeNames(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Relation, InsertTupleTraceAndSizeCheck) {
    CapturedOutput captured;
    Relation r = pets();
    r.insertTuple({"Max", "7"});
    // The trace shows the relation's name and attribute count, then the number of values given. It
    // is printed even for a tuple that is then refused, as the next insert shows.
    EXPECT_EQ(captured.take(), "Pets 2\n2\n");
    r.insertTuple({"Max"});
    EXPECT_EQ(captured.take(), "Pets 2\n1\nFailure to insert: the sizes do not match.");
    // A relation's size counts its attributes, an attribute's size its cells. The refused tuple
    // added nothing, so column 0 holds 2 + 1 = 3.
    EXPECT_EQ(r.getSize(), 2);
    EXPECT_EQ(r[0].getSize(), 3);

    Relation empty("E");
    // No values for no attributes is a match: the trace appears without a failure message.
    empty.insertTuple({});
    EXPECT_EQ(captured.take(), "E 0\n0\n");
}

// Traces printed in blocks read exactly as the same traces printed one by
// one, on both sides of every block boundary.
TEST(Relation, RepeatedTracesEqualSingleTraces) {
    CapturedOutput captured;
    Relation::printTrace("Pets", 2, 3);
    std::string one = captured.take();
    EXPECT_EQ(one, "Pets 2\n3\n");
    // Zero must print nothing. The larger counts lie just below, on and above 1024 and at its
    // double, and 5000 is four times 1024 with 904 left over.
    for (std::size_t times : {0, 1, 2, 1023, 1024, 1025, 2048, 5000}) {
        Relation::printTrace("Pets", 2, 3, times);
        std::string expected;
        for (std::size_t i = 0; i < times; ++i) {
            expected += one;
        }
        EXPECT_EQ(captured.take(), expected) << times << " traces";
    }
}

TEST(Relation, RemoveTupleBounds) {
    CapturedOutput captured;
    Relation r = pets();
    for (int i = 0; i < 3; ++i) {
        r.insertTuple({"n", std::to_string(i)});
    }
    // Drops the three insert traces so that the next check sees the failure messages alone.
    captured.take();
    // The five rows have indexes 0 to 4, so 5 is the first one past the end.
    r.removeTuple(5);
    r.removeTuple(-1);
    EXPECT_EQ(captured.take(),
              "Failure to delete: the requested index is out of bounds.\n"
              "Failure to delete: the requested index is out of bounds.\n");
    // Index 4 is the last valid one. Removing it leaves (n, 1) as the last row, at index 3.
    r.removeTuple(4);
    EXPECT_EQ(r.getTuple(3), (std::vector<std::string>{"n", "1"}));
    EXPECT_EQ(r[1].getSize(), 4);
    // Unlike removeTuple, this takes a cell from one column only: column 0 drops to 3 cells while
    // column 1 keeps 4.
    r.removeFromTuple(0, 0);
    EXPECT_EQ(r[0].getSize(), 3);
    EXPECT_EQ(r[1].getSize(), 4);
}

TEST(Relation, InsertFromRelationChecksShape) {
    CapturedOutput captured;
    Relation r = pets();
    r.insertFromRelation(Relation("X", {Attribute("Name", "VARCHAR", false)}));
    EXPECT_EQ(captured.take(), "Failure to insert: the sizes do not match.");
    // The same two attributes in swapped order are refused, so order counts as well as number.
    r.insertFromRelation(
        Relation("X", {Attribute("Age", "INTEGER", false), Attribute("Name", "VARCHAR", false)}));
    EXPECT_EQ(captured.take(), "Failure to insert: the attributes do not match.");
    // Inserting a relation into itself must add only the rows it held at the start, turning two
    // into four; following its own growing end would never finish.
    r.insertFromRelation(r);
    EXPECT_EQ(captured.take(), "");
    EXPECT_EQ(r[0].getValues(), (std::vector<std::string>{"Rex", "Tom", "Rex", "Tom"}));
}

}  // namespace

namespace {

TEST(CellColumn, BulkAppendsMatchCellByCell) {
    CellColumn source;
    for (const char* cell : {"a", "", "bcd", "", "efghij"}) {
        source.push_back(cell);
    }
    CellColumn bulk;
    CellColumn single;
    // A cell already in place means the appended ones do not begin at the column's start, so
    // positions taken over from the source unshifted would show up as wrong text.
    bulk.push_back("start");
    single.push_back("start");
    for (std::size_t i = 0; i < source.size(); ++i) {
        bulk.appendRepeated(source, i, 7);
        for (int t = 0; t < 7; ++t) {
            single.push_back(source[i]);
        }
    }
    // The end is exclusive: cells 1, 2 and 3 are added, as in the loop below.
    bulk.appendRange(source, 1, 4);
    for (std::size_t i = 1; i < 4; ++i) {
        single.push_back(source[i]);
    }
    // Zero repeats must add nothing, so the single column gets no counterpart.
    bulk.appendRepeated(source, 2, 0);
    // Rows in any order, repeated, the first and the empty ones among them.
    std::vector<std::uint32_t> rows = {4, 0, 1, 4, 3, 2, 0};
    bulk.appendRows(source, rows);
    for (std::uint32_t r : rows) {
        single.push_back(source[r]);
    }
    // Stops the test on a mismatch, because the loop below indexes both columns up to the size of
    // one. Both should hold 1 + 5 * 7 + 3 + 7 = 46 cells.
    ASSERT_EQ(bulk.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(bulk[i], single[i]) << i;
    }
    // A reader walks the cells in order from any one on.
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, single.size() - 1}) {
        // Each next() returns the current cell and moves on, so the loop calls it exactly once per
        // remaining cell.
        bulk.read(first, [&](auto cells) {
            for (std::size_t i = first; i < single.size(); ++i) {
                EXPECT_EQ(cells.next(), single[i]) << first << " " << i;
            }
        });
    }
}

TEST(ShortBytes, CopiesAndComparesEveryLengthAndEveryByte) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Runs through lengths on both sides of kShortCopy and of its double, where a copy may change
    // its method.
    for (std::size_t n = 0; n <= 2 * kShortCopy + 1; ++n) {
        std::string copy(n, '.');
        copyBytes(copy.data(), text.data(), n);
        EXPECT_EQ(copy, text.substr(0, n)) << n;
        EXPECT_TRUE(sameText(copy, text.substr(0, n))) << n;
        // One more character must make the texts differ. This needs n below the text's 36
        // characters, so kShortCopy may be at most 17 (2 * 17 + 1 = 35) unless the text grows.
        EXPECT_FALSE(sameText(copy, text.substr(0, n + 1))) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string other = copy;
            // The text holds no '#', so this changes exactly one byte, and a comparison that
            // skipped that position would wrongly report equality.
            other[at] = '#';
            EXPECT_FALSE(sameText(copy, other)) << n << " " << at;
        }
    }
    // Default views have a null data pointer and length zero, and must still compare equal.
    EXPECT_TRUE(sameText(std::string_view(), std::string_view()));
}

}  // namespace
