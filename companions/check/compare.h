// The comparison of two queries given on the command line:
//
//   dbms-check [--db SCRIPT] [--set] [--search N] QUERY REFERENCE
//
// Each of QUERY and REFERENCE is an expression as it stands right of "<-",
// or a whole query statement `name <- expression ;`, or several statements,
// one per line, whose last stores the result. Both are evaluated on
// the database (the sample relations of a new session, then SCRIPT.txt
// replayed quietly), compared, and, when they differ in tuples, the
// database is shrunk to a 1-minimal counterexample, printed as a script
// with both results on it (check.h, report.h).
#pragma once

#include <string>

#include "companions/check/check.h"

struct CompareRequest {
    std::string script;  // --db, as OPEN names it; empty for none
    std::string query;
    std::string reference;
    std::string save;  // --save NAME: the counterexample into NAME.txt
    CheckOptions options;
    double memoryMiB = 0;
    bool colour = false;
};

// Prints the report; returns the exit status: 0 the same, 1 different,
// 2 when a query could not be evaluated or the database not loaded.
int compareQueries(const CompareRequest& request);

// The query line for a command-line argument: the statement itself when it
// is one, else `target <- text ;` (a final ";" of the text is taken as the
// statement's).
std::string queryLine(const std::string& text, const std::string& target);

// The program of a command-line argument: its lines as they stand, but the
// last as `queryLine` makes it (blank lines are passed over). False, with
// `error` set, when a line before the last is no query statement: only
// queries run, so that a check never changes a database or writes a file.
bool programOf(const std::string& text, const std::string& target, Program& program,
               std::string& error);

// Whether `script` names a script OPEN can replay: one token, and
// `script`.txt a file that can be read (a final ".txt" of `script` is
// dropped when only that names one). Says on standard error why not.
bool usableScript(std::string& script);

// Says on standard error why a database cannot be used, and returns false,
// when its replay stopped early (a fatal line, an EXIT, memory); a failed
// SAVE or OPEN inside it is told as a note, and the database is used.
bool acceptDatabase(const std::string& script, const LineOutcome& replay);

// The first line of dbms-check's own messages on standard error.
void complain(const std::string& text);
