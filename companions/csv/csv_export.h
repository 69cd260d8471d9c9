// dbms-csv export: one relation of a command script out as CSV.
//
// The script is replayed in an engine of its own, the way OPEN replays it in
// the program (after the same start-up sample relations), with everything the
// program would print kept out of sight and its SAVE lines passed over (an
// export writes no file but its own). The relation is then a relation name,
// or an expression of the query language evaluated by the program's own
// evaluator, so the result is what `x <- EXPRESSION ;` would store.
//
// The relation and its CSV text are taken as the shell's .export takes them
// (shell/relation_export.h): a header row of attribute names, then the tuples
// in order, fields quoted where RFC 4180 needs it.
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
