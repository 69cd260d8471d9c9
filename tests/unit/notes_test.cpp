// The distance behind "did you mean", and which names it offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/explain/notes.h"
#include "shell/explain/render.h"
#include "store/interrupt.h"
#include "unit/output_capture.h"

namespace {

TEST(Notes, EditDistanceIgnoresCase) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},           {"", "abc", 3},           {"abc", "", 3},
        {"Stock", "stock", 0}, {"Stok", "Stock", 1},     {"Stcok", "Stock", 2},
        {"Menus", "Menu", 1},  {"kitten", "sitting", 3}, {"studnet", "student", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(Notes, ClosestNamesAreLikelySlipsOnly) {
    const std::vector<std::string> catalogue = {"Food", "MoarFood", "Stock",    "stock",
                                                "Menu", "student",  "students", "id"};
    struct Case {
        const char* name;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        // Names of two bytes or fewer: a difference in case alone.
        {"ID", {"id"}},
        {"ix", {}},
        // Three or four bytes: one edit.
        {"Fod", {"Food"}},
        {"Fo", {}},
        {"Menus", {"Menu"}},
        // Longer: a third of the length, at least two; the best distance wins.
        {"Stok", {"Stock", "stock"}},
        {"studnet", {"student"}},
        {"studnets", {"students"}},
        {"MoreFood", {"MoarFood"}},
        {"Breakfast", {}},
        // A name that is there is never offered for itself.
        {"Stock", {"stock"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closestNames(c.name, catalogue), c.offered) << c.name;
    }
}

TEST(Notes, AtMostThreeNamesInTheCataloguesOrder) {
    const std::vector<std::string> catalogue = {"t4", "T1", "t2", "t3", "T2"};
    EXPECT_EQ(closestNames("t1", catalogue), (std::vector<std::string>{"T1"}));
    const std::vector<std::string> many = {"abcd1", "abcd2", "abcd3", "abcd4"};
    EXPECT_EQ(closestNames("abcd", many), (std::vector<std::string>{"abcd1", "abcd2", "abcd3"}));
}

// What the notes of a statement print stays short whatever the statement:
// a note's text is cut, and so is a statement too wide to stand above them.
TEST(Notes, PrintedNotesAreShort) {
    CapturedOutput captured;
    std::string longText(2000, 'x');
    renderNotes(out(), "SHOW t ;", {{5, longText}}, false);
    std::string printed = captured.take();
    EXPECT_EQ(printed, "  SHOW t ;\n       ^\n  note: " + std::string(600, 'x') + "...\n");

    std::string wide = "x <- t + " + std::string(1000, 'y') + " ;";
    renderNotes(out(), wide, {{wide.size() - 1, "here"}}, false);
    printed = captured.take();
    EXPECT_LT(printed.size(), 200u) << printed;
    EXPECT_NE(printed.find(" ;\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.rfind("  ... ", 0), 0u) << printed;
}

// Ctrl-C while the notes are printed ends them.
TEST(Notes, CtrlCStopsThem) {
    CapturedOutput captured;
    interruptRequested = 1;
    EXPECT_THROW(renderNotes(out(), "SHOW t ;", {{5, "a note"}, {7, "another"}}, false),
                 StatementInterrupted);
    EXPECT_EQ(captured.take().find("note:"), std::string::npos);
    EXPECT_EQ(interruptRequested, 0);
}

}  // namespace
