// What dbms-check says about a check, as text: the verdict, the
// counterexample as a script that OPEN loads, both results on it as small
// tables, and the tuples one has and the other lacks.
//
// The same text serves the terminal (with colour when asked) and a grading
// platform's feedback (plain), with the results named as the reader knows
// them: "the query" and "the reference" for a person comparing two
// queries, "your answer" and "the expected result" for a student, who is
// not shown the reference itself.
#pragma once

#include <string>
#include <string_view>

#include "companions/check/check.h"

struct Labels {
    std::string_view statements;      // "the query", "your statements"
    std::string_view query;           // "The query's result"
    std::string_view queryLower;      // "the query's result"
    std::string_view reference;       // "The reference's result"
    std::string_view referenceLower;  // "the reference's result"
};

Labels comparingLabels();
Labels gradingLabels();

struct Style {
    bool colour = false;
    // Ends a "same result" report with the reminder that agreeing on one
    // database proves nothing, and how --search helps.
    bool searchHint = false;
};

// The whole report; every line ends with a line break.
std::string describeCheck(const CheckResult& result, const Labels& labels, const Style& style);

// The counterexample part alone: the script, the results, the differences.
std::string describeCounterexample(const Counterexample& found, const Labels& labels,
                                   const Style& style);

// A relation as a small table (a header line, a rule, a line per tuple; at
// most `most` tuples), each line after `indent`.
std::string tableOf(const Relation& relation, std::string_view indent, std::size_t most);

// "3 tuples of (a, b)", "1 tuple of (a)", "no tuples of (a)", "no attributes".
std::string sizeOf(const Relation& relation);

// The explainer's notes on the statements of `evaluation`, after a
// heading; empty when it has none.
std::string notesOn(const Evaluation& evaluation, std::string_view statements, const Style& style);

// Every line of `text` after `indent` (but empty lines).
std::string indented(const std::string& text, std::string_view indent);

// "2 s", "0.25 s": a limit in seconds as the reports give it.
std::string secondsText(double seconds);

// Text in the colour of good news, bad news or a note (nothing without colour).
std::string good(std::string_view text, const Style& style);
std::string bad(std::string_view text, const Style& style);
