// dbms-csv import: a CSV file in, a command script out.
//
// The script is what OPEN loads and what SAVE would have written after the
// lines were typed: one CREATE TABLE line, then one INSERT INTO line per row.
// An attribute whose every value is a decimal integer that fits 32 bits
// becomes INTEGER, any other VARCHAR(n) with n its longest value's length (at
// least 1; also for a file without rows). The types chosen are said on
// standard error, and for a VARCHAR attribute whose values are mostly
// integers, the first row that kept it from INTEGER.
//
// What a script cannot hold is refused, with its row (and line) and column,
// and nothing is written, unless an option says how to get past it: a
// header name that is not one token is made one by `tidyNames` (blanks and
// the like become "_", a name taken twice gets a number; the changes are
// said on standard error), and a double quote inside a value is written as
// `replaceQuote`.
//
// The file is read twice (a first pass settles the types and finds every
// value the language cannot hold before anything is written), so memory does
// not grow with the file. A file that cannot be read twice (a pipe, standard
// input as "-") is spooled to a temporary file on the first pass. A file
// that changes between the passes (a value longer than its type, a row more
// or fewer) is refused: a wrong script is worse than none.
#pragma once

#include <string>
#include <vector>

struct ImportOptions {
    std::string file;                  // "-": standard input
    bool namesGiven = false;           // the attribute names come from `names`,
    std::vector<std::string> names;    // and the first row of the file is data
    bool renameGiven = false;          // the header's names are replaced by
    std::vector<std::string> renames;  // `renames`, in order
    bool tidyNames = false;
    std::string replaceQuote;       // empty: a double quote in a value is refused
    std::string table;              // empty: the file's base name
    std::vector<std::string> keys;  // empty: no PRIMARY KEY clause
    std::string output;             // empty: standard output
    char delimiter = ',';
};

// How an import went: its exit status (0 written; 1 refused, nothing
// written) and what it has to say to a person, the lines of its messages
// (report.h), each with its line break: the notes on the types it chose, or
// the refusal. The program writes them to standard error; the web page
// shows them.
// Which option would have a refused file taken, as its message suggests.
enum class ImportHint { None, TidyNames, ReplaceQuote };

struct ImportOutcome {
    int status = 1;
    std::string said;
    ImportHint hint = ImportHint::None;  // of a refusal
};

ImportOutcome importCsv(const ImportOptions& options);
