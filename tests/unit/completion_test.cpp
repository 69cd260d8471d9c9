// Tab completion: what may stand at the cursor, the common prefix, and the
// columns a second Tab lists the candidates in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/db_engine.h"
#include "shell/completion.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

Attribute column(const std::string& name) {
    return Attribute(name, "VARCHAR", false);
}

TEST(Completion, OffersWhatMayStandAtTheCursor) {
    DBEngine engine;
    engine.createTable("Food", {column("Breakfast"), column("Lunch")});
    engine.createTable("MoarFood", {column("Dessert"), column("Midnight Snack")});
    engine.createTable("Fruit", {column("Name"), column("Colour")});
    engine.createTable("people", {column("Name"), column("Age")});
    TempFolder folder;
    writeFile(folder / "a.txt", "");
    writeFile(folder / "abc.txt", "");
    writeFile(folder / "notes.md", "");
    writeFile(folder / ".hidden.txt", "");
    writeFile(folder / "a b.txt", "");  // no token can name it
    fs::create_directory(folder / "sub");
    writeFile(folder / "sub/deep.txt", "");

    using List = std::vector<std::string>;
    struct Case {
        const char* line;  // '|' marks the cursor
        List candidates;
    };
    const List allRelations = {"Food", "Fruit", "MoarFood", "people"};
    const List expressionStart = {"Food",    "Fruit",  "MoarFood", "people",
                                  "project", "rename", "select"};
    const Case cases[] = {
        {"SH|", {"SHOW"}},
        {"INS|", {"INSERT INTO"}},
        {"Fo|", {"Food"}},
        {"fo|", {}},  // names are matched case included
        {"INSERT |", {"INTO"}},
        {"INSERT INTO F|", {"Food", "Fruit"}},
        {"INSERT INTO Food |", {"VALUES FROM"}},
        {"INSERT INTO Food VALUES FROM R|", {"RELATION"}},
        {"INSERT INTO Food VALUES FROM RELATION p|", {"people", "project"}},
        {"INSERT INTO Food VALUES FROM ( |", {}},
        {"x |", {"<-"}},
        {"x <- |", expressionStart},
        {"SHOW <- |", {}},  // SHOW decides, as in the dispatcher
        {"SHOW |", expressionStart},
        {"CLOSE |", allRelations},
        {"x <- Food * M|", {"MoarFood"}},
        {"x <- ( Food * |", expressionStart},
        {"x <- project |", {"("}},
        // The operand right of the list decides which attributes come first.
        {"x <- project ( | ) Fruit ;", {"Colour", "Name"}},
        {"x <- project ( Name , | ) people ;", {"Age", "Name"}},
        {"x <- project ( Br| ) Fruit ;", {"Breakfast"}},
        {"x <- rename ( D| ) MoarFood ;", {"Dessert"}},
        {"x <- project ( | ) MoarFood ;", {"Dessert"}},  // "Midnight Snack" is no token
        {"x <- select ( Age | ) people ;", {"!=", "<", "<=", "==", ">", ">="}},
        {"x <- select ( Age >| ) people ;", {">", ">="}},
        {"x <- select ( Age > | ) people ;", {"Age", "Name"}},
        {"x <- select ( Age > \"3\" | ) people ;", {}},
        {"x <- select ( Age > \"3\" ) |", allRelations},
        {"OPEN |", {"a", "abc", "sub/"}},
        {"SAVE ab|", {"abc"}},
        {"OPEN sub/|", {"sub/deep"}},
        // A script is offered by the name OPEN takes, which must begin with
        // what was typed: "abc.t" begins the file's name, not the script's.
        {"OPEN abc.t|", {}},
        {"OPEN abc.txt|", {}},
        {"OPEN .h|", {".hidden"}},
        {"CREATE |", {"TABLE"}},
        {"CREATE TABLE t |", {"("}},
        {"CREATE TABLE t ( id |", {"INTEGER", "VARCHAR("}},
        {"CREATE TABLE t ( id INTEGER , label V|", {"VARCHAR("}},
        {"CREATE TABLE t ( id INTEGER , |", {}},
        {"CREATE TABLE t ( id INTEGER ) |", {"PRIMARY KEY"}},
        {"CREATE TABLE t ( id INTEGER , label VARCHAR(9) ) PRIMARY KEY ( |", {"id", "label"}},
        {"UPDATE |", allRelations},
        {"UPDATE people |", {"SET"}},
        {"UPDATE people SET |", {"Age", "Name"}},
        {"UPDATE people SET Age |", {"="}},
        {"UPDATE people SET Age = \"3\" |", {"Age", "Name", "WHERE"}},
        {"UPDATE people SET Age = \"3\" WHERE N|", {"Name"}},
        {"DELETE |", {"FROM"}},
        {"DELETE FROM people W|", {"WHERE"}},
        {"DELETE FROM people WHERE Age |", {"!=", "<", "<=", "==", ">", ">="}},
        {"EXIT |", {}},
        // The word is what stands before the cursor, also inside a token.
        {"SHOW Fo|od ;", {"Food"}},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        std::size_t cursor = line.find('|');
        line.erase(cursor, 1);
        Completion completion = complete(line, cursor, engine, folder.path());
        EXPECT_EQ(completion.candidates, c.candidates) << c.line;
    }

    Completion first = complete("", 0, engine, folder.path());
    for (const char* word : {"INSERT INTO", "CREATE TABLE", "DELETE FROM", "UPDATE", "SHOW", "SAVE",
                             "OPEN", "CLOSE", "EXIT", "Food", "people"}) {
        EXPECT_NE(std::find(first.candidates.begin(), first.candidates.end(), word),
                  first.candidates.end())
            << word;
    }
    Completion inside = complete("SHOW Fo ;", 7, engine, folder.path());
    EXPECT_EQ(inside.wordStart, 5u);
    EXPECT_EQ(inside.prefix, "Fo");
    // A word with a NUL byte names no file: nothing from the folder its
    // first part would name.
    std::string nul("OPEN sub\0/d", 11);
    EXPECT_TRUE(complete(nul, nul.size(), engine, folder.path()).candidates.empty());
}

// In the course algebra: operators after any operand, nested conditions
// with their connectives, rename's relation name.
TEST(Completion, OffersTheCourseAlgebrasWords) {
    DBEngine engine;
    engine.createTable("people", {column("Name"), column("Age")});
    engine.createTable("pets", {column("Owner"), column("Kind")});
    engine.setAlgebra(Algebra::Course);
    using List = std::vector<std::string>;
    struct Case {
        const char* line;
        List candidates;
    };
    const List binary = {"divide", "intersect", "join"};
    const List start = {"people", "pets", "project", "rename", "select"};
    const Case cases[] = {
        {"x <- people |", binary},
        {"x <- ( people join pets ) |", binary},
        {"x <- people join |", start},
        {"x <- people / ( |", start},
        {"x <- select ( Age | ) people ;", {"!=", "<", "<=", "==", ">", ">="}},
        {"x <- select ( Age > 3 | ) people ;", {")", "and", "or"}},
        {"x <- select ( Age > 3 and | ) people ;", {"(", "Age", "Name", "not"}},
        {"x <- select ( not ( Age > 3 ) | ) people ;", {")", "and", "or"}},
        {"x <- people join ( | ) pets ;",
         {"(", "Age", "Kind", "Name", "Owner", "not", "people", "pets", "project", "rename",
          "select"}},
        {"x <- rename p2 ( | ) people ;", {"Age", "Name"}},
        {"x <- project ( A| ) people ;", {"Age"}},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        std::size_t cursor = line.find('|');
        line.erase(cursor, 1);
        EXPECT_EQ(complete(line, cursor, engine).candidates, c.candidates) << c.line;
    }
}

TEST(Completion, CommonPrefixAndBlankAfter) {
    EXPECT_EQ(commonPrefix({"MoarFood", "Moar"}), "Moar");
    EXPECT_EQ(commonPrefix({"abc"}), "abc");
    EXPECT_EQ(commonPrefix({"x", "y"}), "");
    // Never half a character: "é" and "è" share their first byte only.
    EXPECT_EQ(commonPrefix({"caf\xc3\xa9", "caf\xc3\xa8"}), "caf");
    // A whole character of two, three or four bytes stays.
    EXPECT_EQ(commonPrefix({"caf\xc3\xa9"
                            "1",
                            "caf\xc3\xa9"
                            "2"}),
              "caf\xc3\xa9");
    EXPECT_EQ(commonPrefix({"\xe2\x82\xac"
                            "1",
                            "\xe2\x82\xac"
                            "2"}),
              "\xe2\x82\xac");
    EXPECT_EQ(commonPrefix({"\xe2\x82\xac", "\xe2\x82\xad"}), "");
    EXPECT_EQ(commonPrefix({"x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x81"}), "x");
    EXPECT_EQ(commonPrefix({"x\xf0\x9f\x98\x80"
                            "a",
                            "x\xf0\x9f\x98\x80"
                            "b"}),
              "x\xf0\x9f\x98\x80");
    // Bytes that are no UTF-8 are kept as typed.
    EXPECT_EQ(commonPrefix({"caf\xe9"
                            "1",
                            "caf\xe9"
                            "2"}),
              "caf\xe9");
    EXPECT_TRUE(wantsBlankAfter("Food"));
    EXPECT_FALSE(wantsBlankAfter("VARCHAR("));
    EXPECT_FALSE(wantsBlankAfter("sub/"));
}

TEST(Completion, ColumnsRunDownwardAndFitTheWidth) {
    EXPECT_EQ(layoutColumns({"a", "bb", "c", "dd", "e"}, 12), "a   c   e\nbb  dd\n");
    EXPECT_EQ(layoutColumns({"long-name", "x"}, 5), "long-name\nx\n");
}
}  // namespace
