// The distance behind "did you mean", and which names it offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/explain/notes.h"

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

}  // namespace
