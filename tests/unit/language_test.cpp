// The condition evaluator's integer reading and literal texts; whose
// evaluations an observer sees; tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/command_text.h"
#include "language/condition.h"
#include "language/evaluation_observer.h"
#include "language/expression.h"
#include "language/literal_value.h"
#include "shell/tokenizer.h"
#include "store/messages.h"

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
                          {"999999999", 999999999},
                          {"1000000000", 1000000000},
                          {"-1000000007x", -1000000007},
                          {"00000000000002147483647", 2147483647},
                          {"-0000000000002147483649", std::nullopt},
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

// An observer sees the evaluations of its own engine, conditions included,
// and nothing of another engine's.
TEST(EvaluationObserver, WatchesItsOwnEngineOnly) {
    struct Counting : EvaluationObserver {
        int evaluations = 0;
        std::size_t chose = 0;
        void entered(std::string_view /*token*/) override { ++evaluations; }
        void conditionChose(std::size_t tuples) override { chose = tuples; }
    };
    auto withNumbers = [](DBEngine& engine) {
        Attribute n("n", "INTEGER", false);
        for (const char* value : {"1", "5", "9"}) {
            n.addCell(value);
        }
        engine.createTable("R", {n});
    };
    DBEngine watched;
    DBEngine other;
    withNumbers(watched);
    withNumbers(other);
    Counting counting;
    ObservedEvaluation watching(watched, counting);
    const std::string line = "select ( n > \"2\" ) R";
    EXPECT_EQ(expression(TokenList(line), other).relation.tupleCount(), 2u);
    EXPECT_EQ(counting.evaluations, 0);
    EXPECT_EQ(expression(TokenList(line), watched).relation.tupleCount(), 2u);
    EXPECT_EQ(counting.evaluations, 1);
    EXPECT_EQ(counting.chose, 2u);
}

// SAVE's filter must leave out exactly the lines the dispatcher routes to
// SHOW, SAVE and OPEN: those whose first token is the word itself. A CLOSE
// line is kept, so that a replay closes what the session closed.
TEST(Tokenizer, FirstTokenIsTheTokenizersFirst) {
    const char* lines[] = {"",        " \t\r",           "SHOW t ;",   "  SHOW\tt ;",
                           "\fCLOSE", "SHOWCASE <- t ;", "SAVE;",      "\"SAVE x\" ;",
                           "\"SAVE",  "\"a b\"c d",      "OPEN\vdb ;", "CLOSE\nx"};
    for (const char* line : lines) {
        std::vector<std::string_view> tokens = tokenize(line);
        std::string_view first = tokens.empty() ? std::string_view() : tokens.front();
        EXPECT_EQ(firstToken(line), first) << line;
        bool routed = first == "SHOW" || first == "SAVE" || first == "OPEN";
        EXPECT_EQ(leftOutOfScripts(line), routed) << line;
    }
}

// The one test of a literal against its column's type, shared by INSERT and
// UPDATE: what is stored, or which mismatch is reported.
TEST(LiteralValue, FitsTheColumnType) {
    struct Case {
        const char* type;
        const char* token;
        std::string_view text;
        std::string_view mismatch;
    };
    const Case cases[] = {
        {"INTEGER", "5", "5", ""},
        {"INTEGER", "five,", "five,", ""},
        {"INTEGER", "\"5\"", "", msg::kInsertedString},
        {"VARCHAR", "\"Pizza\",", "Pizza", ""},
        {"VARCHAR", "\"Ice", "Ice", ""},
        {"VARCHAR", "5", "", msg::kInsertedInteger},
        {"CHAR", "\"x\"", "x", ""},
        {"integer", "5", "", msg::kInsertedInteger},
    };
    for (const Case& c : cases) {
        LiteralValue value = literalFor(c.type, c.token);
        EXPECT_EQ(value.mismatch, c.mismatch) << c.type << " " << c.token;
        if (c.mismatch.empty()) {
            EXPECT_EQ(value.text, c.text) << c.type << " " << c.token;
        }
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

// A token list finds its tokens in the line as it walks it; every way of
// reading it must agree with the tokens listed at once, also on windows that
// takeUntil cuts out, whose quoted tokens may hold the closing token.
TEST(TokenList, ReadsAsTheTokensListedAtOnce) {
    const char* lines[] = {
        "",
        "  SHOW\tFood  ; ",
        "x == \"Turkey Sandwich\" ;",
        "\"Ice Cream ;",
        "select ( a == \"x ) y\" ) Food ;",
        "a\"b c\" ) d",
        // The last token read from the line's end, and where a quote makes
        // that reading wrong.
        "INSERT x \"a ;",
        "INSERT x \"a ;\"  ",
        "a \"b c\";",
        "\"x ) y\"",
        "a b\" ) ;",
    };
    for (std::string_view line : lines) {
        std::vector<std::string_view> all = tokenize(line);
        TokenList t(line);
        EXPECT_EQ(t.size(), all.size()) << line;
        EXPECT_TRUE(t.hasAtLeast(all.size())) << line;
        EXPECT_FALSE(t.hasAtLeast(all.size() + 1)) << line;
        EXPECT_EQ(t.back(), all.empty() ? std::string_view() : all.back()) << line;
        EXPECT_EQ(t.rest().back(), all.size() < 2 ? std::string_view() : all.back()) << line;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            EXPECT_EQ(t.at(i), i < all.size() ? all[i] : std::string_view()) << line << " " << i;
        }
        EXPECT_EQ(t.rest().strings(),
                  std::vector<std::string>(all.begin() + (all.empty() ? 0 : 1), all.end()))
            << line;

        // takeUntil(")") splits the tokens at the first ")" token.
        TokenList rest = t;
        TokenList taken;
        auto close = std::find(all.begin(), all.end(), ")");
        ASSERT_EQ(rest.takeUntil(")", taken), close != all.end()) << line;
        if (close == all.end()) {
            EXPECT_EQ(rest.size(), all.size()) << "unchanged: " << line;
            continue;
        }
        EXPECT_EQ(taken.strings(), std::vector<std::string>(all.begin(), close)) << line;
        EXPECT_EQ(taken.back(), close == all.begin() ? std::string_view() : *(close - 1)) << line;
        EXPECT_EQ(rest.strings(), std::vector<std::string>(close + 1, all.end())) << line;
    }
}

}  // namespace
