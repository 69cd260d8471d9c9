// dbms-csv import: a CSV file in, a command script out.
//
// The script is what OPEN loads and what SAVE would have written after the
// lines were typed: one CREATE TABLE line, then one INSERT INTO line per row.
// An attribute whose every value is a decimal integer that fits 32 bits
// becomes INTEGER, any other VARCHAR(n) with n its longest value's length (at
// least 1; also for a file without rows).
//
// The file is read twice (a first pass settles the types and finds every
// value the language cannot hold before anything is written), so memory does
// not grow with the file. A file that cannot be read twice (a pipe, standard
// input as "-") is spooled to a temporary file on the first pass.
#pragma once

#include <string>
#include <vector>

struct ImportOptions {
    std::string file;                // "-": standard input
    bool namesGiven = false;         // the attribute names come from `names`,
    std::vector<std::string> names;  // and the first row of the file is data
    std::string table;               // empty: the file's base name
    std::vector<std::string> keys;   // empty: no PRIMARY KEY clause
    std::string output;              // empty: standard output
    char delimiter = ',';
};

// Exit status: 0 written, 1 refused (a message on standard error, nothing written).
int importCsv(const ImportOptions& options);
