// dbms-csv export: one relation of a command script out as CSV.
//
// The script is replayed in an engine of its own, the way OPEN replays it in
// the program (after the same start-up sample relations), with everything the
// program would print kept out of sight and its SAVE lines passed over (an
// export writes no file but its own). The relation is then a relation name,
// or an expression of the query language evaluated by the program's own
// evaluator, so the result is what `x <- EXPRESSION ;` would store.
//
// The CSV is a header row of attribute names, then the tuples in order, with
// fields quoted where RFC 4180 needs it (a delimiter, a double quote or a line
// break in the field; and the empty field of a one-column row, which would
// otherwise be an empty line).
#pragma once

#include <string>

struct ExportOptions {
    std::string script;    // the script's name, without ".txt"
    std::string relation;  // a relation name or an expression
    std::string output;    // empty: standard output
    char delimiter = ',';
    bool crlf = false;  // end records with CR LF instead of LF
};

// Exit status: 0 written; 1 refused (a message on standard error, nothing written).
int exportCsv(const ExportOptions& options);

// Appends `field` to `row` as one CSV field, quoted when it must be: when it
// holds a double quote, a line break or the delimiter, and when it is empty
// and `alone` (the only field of its record, which would otherwise be read
// as an empty line, no record at all).
void appendCsvField(std::string& row, std::string_view field, char delimiter, bool alone);
