// The condition evaluator's integer reading and literal texts.
#include <gtest/gtest.h>

#include "engine/command_text.h"
#include "language/condition.h"
#include "shell/tokenizer.h"

namespace {

TEST(Condition, ReadsIntegersLikeStoi) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {{"12", 12},
                          {"12abc", 12},
                          {"  -7", -7},
                          {"+3", 3},
                          {"\t\n 5", 5},
                          {"", std::nullopt},
                          {"abc", std::nullopt},
                          {"-", std::nullopt},
                          {"2147483647", 2147483647},
                          {"-2147483648", INT32_MIN},
                          {"2147483648", std::nullopt},
                          {"99999999999999999999", std::nullopt},
                          {" + 1", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(readInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(Condition, LiteralTexts) {
    EXPECT_EQ(literalText("\"Pizza\""), "Pizza");
    EXPECT_EQ(literalText("\"Ice"), "Ice");
    EXPECT_EQ(literalText("\"a\"b\","), "a\"b");
    EXPECT_EQ(literalText("5"), "");
    EXPECT_EQ(literalText("\""), "");
}

// SAVE's filter must leave out exactly the lines the dispatcher routes to
// SHOW, SAVE, OPEN and CLOSE: those whose first token is the word itself.
TEST(Tokenizer, FirstTokenIsTheTokenizersFirst) {
    const char* lines[] = {"",        " \t\r",           "SHOW t ;",   "  SHOW\tt ;",
                           "\fCLOSE", "SHOWCASE <- t ;", "SAVE;",      "\"SAVE x\" ;",
                           "\"SAVE",  "\"a b\"c d",      "OPEN\vdb ;", "CLOSE\nx"};
    for (const char* line : lines) {
        std::vector<std::string_view> tokens = tokenize(line);
        std::string_view first = tokens.empty() ? std::string_view() : tokens.front();
        EXPECT_EQ(firstToken(line), first) << line;
        bool routed = first == "SHOW" || first == "SAVE" || first == "OPEN" || first == "CLOSE";
        EXPECT_EQ(leftOutOfScripts(line), routed) << line;
    }
}

TEST(Tokenizer, Rules) {
    struct Case {
        const char* line;
        std::vector<std::string_view> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\v\f ", {}},
        {"  SHOW\tFood  ; ", {"SHOW", "Food", ";"}},
        {"a;", {"a;"}},
        {"x == \"Turkey Sandwich\" ;", {"x", "==", "\"Turkey Sandwich\"", ";"}},
        {"( \"Turkey Sandwich\", 3 )", {"(", "\"Turkey Sandwich\",", "3", ")"}},
        {"\"Ice Cream", {"\"Ice", "Cream"}},
        {"a\"b c\" d", {"a\"b", "c\"", "d"}},
        {"\xc3\xa9t\xc3\xa9 \xa0x", {"\xc3\xa9t\xc3\xa9", "\xa0x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenize(c.line), c.tokens) << c.line;
    }
    std::string withNul("a\0b c", 5);
    EXPECT_EQ(tokenize(withNul), (std::vector<std::string_view>{std::string_view("a\0b", 3), "c"}));
}

}  // namespace
