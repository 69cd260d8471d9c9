// A student's submission: a script of statements, read as the shell reads a
// script, one statement per line.
//
// The grader runs a submission as the shell would run it, on its own copy of
// an exercise's database, and the answer to an exercise is what
// `SHOW name ;` would show once the submission has run (grader.h). This file
// reads the lines and decides which of them run:
//   - queries, and CLOSE, CREATE TABLE, INSERT INTO, UPDATE and DELETE FROM
//     of relations of the submission's own names, run in order (a relation
//     built of constants is a known way to answer);
//   - the same commands on a relation of the exercise's database (a name
//     taken before the submission starts), and SAVE and OPEN, are passed
//     over: no submission changes the key's databases or touches a file;
//   - EXIT ends the submission there, as it ends the shell's run;
//   - SHOW changes nothing and is passed over without a word;
//   - a line that is no statement of the language (an SQL SELECT, a line
//     without its final ";") does not run either.
// Every line passed over but SHOW, and every line that is no statement, is
// listed in the submission's feedback with its line number.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companions/check/evaluation.h"
#include "companions/check/statement_kind.h"

struct SubmittedLine {
    std::size_t number = 0;  // from 1
    std::string text;        // without its line break
    LineKind kind = LineKind::NotAStatement;
    std::string name;  // the relation it stores or acts on; empty for none
};

struct Submission {
    std::string path;
    std::vector<SubmittedLine> lines;  // the lines that hold a token, in order
};

// Reads `path` into `submission`: its lines without their line breaks (and
// carriage returns), a byte-order mark at its very start passed over. False
// with `error` set (the system's reason, that it is no regular file, or that
// it is too large to be a script) when it cannot.
bool readSubmission(const std::string& path, Submission& submission, std::string& error);

// The same from the text itself.
void readSubmissionText(std::string_view text, Submission& submission);

// A line that does not run, and why.
enum class PassedOver { KeyRelation, WritesFile, ReadsScript, NotAStatement, NoSemicolon };

struct PassedLine {
    std::size_t number = 0;
    std::string text;
    PassedOver why = PassedOver::NotAStatement;
    std::string name;  // the relation of the key's database, for KeyRelation
};

// What of a submission runs: the program (its lines in order, each with its
// line number in the file), the lines passed over that the feedback lists,
// and the EXIT that ended it, if one did.
struct Plan {
    Program program;
    std::vector<PassedLine> passed;
    std::optional<std::size_t> exitLine;  // its number
    std::size_t afterExit = 0;            // the lines after it that hold a token
    // The first line after it that stores each name, by its number.
    std::vector<std::pair<std::string, std::size_t>> storedAfterExit;
};

// `taken` tells whether a name is a relation of the exercise's database.
Plan planOf(const Submission& submission, const std::function<bool(std::string_view)>& taken);
