// The texts of dbms-csv: its refusals, notes and progress lines.
//
// Its messages go to standard error, each filled into kCsvReport (with the
// file they are about) or kCsvMessage; a refusal of a value or a name starts
// with where it stands: "row R, column "NAME": ".
#pragma once

#include <cstddef>
#include <string_view>

#include "store/message_template.h"

namespace msg {
// The file (or standard input) and the text; the text alone.
inline constexpr Template<2> kCsvReport = "dbms-csv: {}: {}";
inline constexpr Template<1> kCsvMessage = "dbms-csv: {}";
// What the options' parser said.
inline constexpr Template<1> kCsvHint = "{}; try 'dbms-csv --help'";
// The text given.
inline constexpr Template<1> kCsvDelimiter =
    "\"{}\" is no delimiter: give one character other than a double quote or a line break, or "
    "\"tab\" or \"space\"";
inline constexpr std::string_view kCsvStandardInput = "standard input";
inline constexpr std::string_view kCsvStandardOutput = "standard output";
// Where a refusal stands: the record's number in the file (the header is row
// 1), with kCsvLine when the record begins on another line, then kCsvCell
// and the attribute's name (kCsvHeaderCell and its number too, in the
// header).
inline constexpr Template<1> kCsvRow = "row {}";
inline constexpr Template<1> kCsvLine = " (line {})";
inline constexpr Template<1> kCsvCell = ", column \"{}\"";
inline constexpr Template<2> kCsvHeaderCell = ", column {} \"{}\"";
// Progress lines on a terminal: the label, ": ", the rows, " rows", ", " the percent, "%".
inline constexpr std::string_view kCsvReading = "reading";
inline constexpr std::string_view kCsvWriting = "writing";
// The system's reason, or libcsv's.
inline constexpr Template<1> kCsvCannotRead = "cannot read the file: {}";
inline constexpr Template<1> kCsvMalformed = "not CSV as RFC 4180 reads it: {}";
// The file, and why.
inline constexpr Template<2> kCsvCannotWrite = "could not write {}: {}";
inline constexpr std::string_view kCsvNotWritable =
    "it is neither a file nor a device or FIFO that takes what is written";
inline constexpr Template<1> kCsvOutputIsInput =
    "-o names a file that is read, which writing would destroy: {}";
inline constexpr std::string_view kCsvNoHeader =
    "the file holds no header row (give the attribute names with --names)";
// Beside the names and values that no script can hold (language/statement_text.h):
inline constexpr std::string_view kCsvNameTwice = "the attribute name appears twice";
// After a refusal of a header's name, and of a value with a double quote: the
// option that gets past it.
inline constexpr std::string_view kCsvTidyHint = " (--tidy-names makes a name of every header)";
inline constexpr std::string_view kCsvQuoteHint =
    " (--replace-quote CHAR writes CHAR in its place)";
// Notes of a successful import, before the script is written: the
// attributes, "NAME TYPE" for each, ", " between, and past kCsvMostTypes
// of them kCsvMoreTypes and how many more;
inline constexpr Template<1> kCsvTypes = "types: {}";
inline constexpr Template<1> kCsvMoreTypes = ", and more: {}";
inline constexpr std::size_t kCsvMostTypes = 100;
// for a VARCHAR attribute whose values are mostly integers: its name, its
// length, where the first other value stands, that value, how many values
// are integers, of how many;
inline constexpr Template<6> kCsvMostlyNumbers =
    "column \"{}\" is VARCHAR({}), not INTEGER, because {} holds \"{}\" ({} of its {} values are "
    "integers)";
// and with --tidy-names, each name changed: "old" -> new.
inline constexpr Template<1> kCsvTidied = "--tidy-names: {}";
// The count given, the header's.
inline constexpr Template<2> kCsvRename = "--rename gives {} names, but the header has {}";
inline constexpr std::string_view kCsvReplaceQuote =
    "--replace-quote takes one character other than a double quote, a line break or NUL";
// The row's field count, the header's.
inline constexpr Template<2> kCsvFields = "{} fields, but the header has {}";
inline constexpr std::string_view kCsvChanged =
    "the file changed while it was read; nothing is written";
// The system's reason.
inline constexpr Template<1> kCsvCannotSpool =
    "cannot make a temporary file to read the input twice: {}";
inline constexpr Template<1> kCsvSpoolFailed =
    "the temporary copy of the input (in TMPDIR, else /tmp) could not be written: {}";
inline constexpr Template<1> kCsvBadTable =
    "\"{}\" cannot be a relation name (not one token); give a name with --table";
inline constexpr Template<1> kCsvSampleName =
    "note: every run of dbms starts with a sample relation of this name, and a lookup by name "
    "finds that one first: {}";
inline constexpr Template<1> kCsvNoKey = "--key names no attribute: {}";
// Export: the script's line where the replay ended.
inline constexpr Template<1> kCsvReplayEnded = "the replay ends at this line: {}";
inline constexpr Template<1> kCsvReplayExit = "the replay ends at an EXIT line: {}";
// The expression.
inline constexpr Template<1> kCsvNoRelation = "no relation is named {}";
inline constexpr std::string_view kCsvScriptNameBlank =
    "a script name is one token, not empty and without white space (OPEN could not name it "
    "otherwise)";
inline constexpr Template<1> kCsvNoAttributes = "the relation has no attributes: {}";
inline constexpr Template<1> kCsvEmptyResult =
    "the expression yields the empty relation without attributes: {}";
inline constexpr Template<1> kCsvEvaluationFailed = "the expression failed: {}";
}  // namespace msg
