// A relation taken out of a session as CSV: what a relation name or an
// expression gives, and the CSV text of a relation.
//
// Shared by dbms-csv's export and the shell's .export at a terminal, so that
// both take the same relation for the same words and write it alike.
//
// `exportValue` reads `wanted` as SHOW would take it alone: one token that
// names a relation is that relation; anything else is evaluated as the
// expression of the query `export <- wanted ;`, run through the line runner
// quietly in `engine`, which it changes as that query would (a relation
// named "export" is added). An evaluation that ends early or reports a
// failure on the way (a name of no relation, operands that do not fit) gives
// no value, since its result is not what the expression says.
//
// The CSV is a header row of attribute names, then the tuples in order, with
// fields quoted where RFC 4180 needs it (a delimiter, a double quote or a
// line break in the field; and the empty field of a one-column row, which
// would otherwise be an empty line).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/line_runner.h"

struct ExportValue {
    enum class End {
        Ready,         // `relation` holds it
        Failed,        // the evaluation failed: `outcome`, and `failure` as printed
        NoAttributes,  // the relation has no attributes, so no CSV
        NoRelation,    // one token that names no relation
        EmptyResult,   // the expression gives the empty relation without attributes
    } end = End::Failed;
    Relation relation{"TEMP"};
    LineOutcome outcome;
    std::string failure;
};

ExportValue exportValue(std::string_view wanted, DBEngine& engine);

// The relation as CSV, a record at a time handed to `write` (each ends with
// `lineEnd`). A first attribute name that begins with a byte-order mark is
// quoted, so that a reader dropping the mark at the start of the file keeps
// the name whole.
void writeCsv(const Relation& relation, char delimiter, std::string_view lineEnd,
              const std::function<void(std::string_view)>& write);

// Appends `field` to `row` as one CSV field, quoted when it must be: when it
// holds a double quote, a line break or the delimiter, and when it is empty
// and `alone` (the only field of its record, which would otherwise be read
// as an empty line, no record at all).
void appendCsvField(std::string& row, std::string_view field, char delimiter, bool alone);
