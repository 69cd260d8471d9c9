// Every fixed text the program prints, spelled once.
//
// Texts marked "no line break" run straight into whatever is printed next
// (often the next prompt); that run-on is part of the console output. The
// others are printed with a line break after them.
#pragma once

#include <string_view>

namespace msg {

// Shell.
inline constexpr std::string_view kPrompt = "Enter DBMS Commands: ";  // no line break
inline constexpr std::string_view kMissingSemicolon = "ERROR! missing semicolon ";
inline constexpr std::string_view kNotACommand = "Not a valid command or query.";
inline constexpr std::string_view kPassingArguments =
    "Passing the following arguments to dbEngine: ";
inline constexpr std::string_view kCommandEcho = "Command: ";  // followed by the command word
inline constexpr std::string_view kPassingQuery = "Passing query to dbEngine.";
inline constexpr std::string_view kTokenListHeader = "TokenList: ";
// At a terminal, after Ctrl-C at the prompt (the line typed so far is dropped).
inline constexpr std::string_view kInterruptEcho = "^C";

// Relation store (all without a line break, except the delete failure).
inline constexpr std::string_view kInsertSizes = "Failure to insert: the sizes do not match.";
inline constexpr std::string_view kInsertAttributes =
    "Failure to insert: the attributes do not match.";
inline constexpr std::string_view kDeleteOutOfBounds =
    "Failure to delete: the requested index is out of bounds.";  // with a line break
inline constexpr std::string_view kNoSuchAttribute =
    "Failure to return: the requested attribute does not exist.";

// Catalogue.
inline constexpr std::string_view kNoSuchRelation =
    "FAILURE TO FIND: could not locate a Relation with this name.";  // no line break

// Operators.
inline constexpr std::string_view kRenameCount =
    "FAILURE TO RENAME: number of attributes do not match.";
inline constexpr std::string_view kUnionIncompatible =
    "Failure to union: the relations are not union-compatible.";
inline constexpr std::string_view kDiffIncompatible =
    "Failure to diff: the relations are not union-compatible.";
inline constexpr std::string_view kReturningFirst = "returning the first relation.";

// Expressions and conditions.
inline constexpr std::string_view kProjectionSyntax = "Projection syntax incorrect.";
inline constexpr std::string_view kRenameSyntax = "Rename syntax incorrect.";
inline constexpr std::string_view kNotInteger = "Attribute type is not an INTEGER.";
inline constexpr std::string_view kMissingParenthesis = "Syntax error! missing )";
inline constexpr std::string_view kShortCondition =
    "Failure to compare: a condition needs an attribute, an operator and a value.";
// Printed as: kCompareNotNumberHead, the text in quotes, kCompareNotNumberTail.
inline constexpr std::string_view kCompareNotNumberHead = "Failure to compare: \"";
inline constexpr std::string_view kCompareNotNumberTail = "\" cannot be read as an integer.";
inline constexpr std::string_view kOutOfMemory = "Failure to evaluate: not enough memory.";
// Printed as: kTooDeepHead, the limit, kTooDeepTail.
inline constexpr std::string_view kTooDeepHead =
    "Failure to evaluate: the expression nests more than ";
inline constexpr std::string_view kTooDeepTail = " levels of parentheses.";

// Commands.
inline constexpr std::string_view kSyntaxError = "Syntax error!";
inline constexpr std::string_view kSyntaxError1 = "Syntax error! 1";
inline constexpr std::string_view kSyntaxError2 = "Syntax error! 2";
inline constexpr std::string_view kSyntaxError3 = "Syntax error! 3";
inline constexpr std::string_view kInsertedString =
    "Incorrect type matching. Tried to insert string.";
inline constexpr std::string_view kInsertedInteger =
    "Incorrect type matching. Tried to insert integer.";
// Printed as: kTooManyHead, the column count, kTooManyTail (no line break).
inline constexpr std::string_view kTooManyHead =
    "Too many values trying to be inserted. Only insert ";
inline constexpr std::string_view kTooManyTail = " values.";
// Printed as: kTooFewHead, the column count, kTooFewTail (no line break).
inline constexpr std::string_view kTooFewHead = "Too few values trying to be inserted. Insert ";
inline constexpr std::string_view kTooFewTail = " values.";
inline constexpr std::string_view kValuesShouldBe = "The values should be: ";  // no line break
// Printed as: kBadTypeHead, the type token, kBadTypeTail.
inline constexpr std::string_view kBadTypeHead = "Failure to create: \"";
inline constexpr std::string_view kBadTypeTail =
    "\" is not a type: write INTEGER or a type with its size, such as VARCHAR(20).";

// Scripts. Each is printed as head, the file name, tail.
inline constexpr std::string_view kSaveFailedHead = "Failure to save: could not write ";
inline constexpr std::string_view kOpenFailedHead = "Failure to open: could not read ";
inline constexpr std::string_view kOpenCycleHead = "Failure to open: ";
inline constexpr std::string_view kOpenCycleTail = " is already being replayed.";
inline constexpr std::string_view kOpenTooDeepTail = " opens scripts nested too deeply.";
inline constexpr std::string_view kPeriod = ".";
// What SAVE and OPEN append to the name they are given.
inline constexpr std::string_view kScriptExtension = ".txt";

// Standard streams that fail, printed on standard error as head and the
// system's reason (the one place where the program writes there).
inline constexpr std::string_view kReadErrorHead = "dbms: cannot read standard input: ";
inline constexpr std::string_view kWriteErrorHead = "dbms: cannot write standard output: ";

}  // namespace msg

// At a terminal only: the lasting history and the recovery file.
namespace msg {
// Notes on standard error, at most one of each at start-up: kNoteHead, the
// file, kHistoryNoteTail or kRecoveryNoteTail (or kNoHomeFolder alone), then
// the system's reason.
inline constexpr std::string_view kNoteHead = "dbms: ";
inline constexpr std::string_view kHistoryNoteTail =
    ": not usable as the history file, so the lines of this run are not kept: ";
inline constexpr std::string_view kNoHomeFolder =
    "dbms: no home folder for the lasting history (DBMS_HISTORY may name a file): ";
inline constexpr std::string_view kRecoveryNoteTail =
    ": no recovery file for this session (unsaved work is lost if the terminal closes): ";
// Before the first prompt: kRecoveryHead, the file, kRecoveryOpen, the file
// without ".txt", kRecoveryEnd; with older files also kRecoveryOlder and
// their count.
inline constexpr std::string_view kRecoveryHead =
    "Unsaved work of a session that did not end cleanly is in ";
inline constexpr std::string_view kRecoveryOpen = "; to load it: OPEN ";
inline constexpr std::string_view kRecoveryEnd = " ;";
inline constexpr std::string_view kRecoveryOlder = " Files of older sessions in the same folder: ";
}  // namespace msg

// At a terminal only: a second Tab lists the candidates; past the first
// hundreds, how many more and kMoreCandidates.
namespace msg {
inline constexpr std::string_view kMoreCandidates = " more candidates not shown";
}  // namespace msg

// The CSV companion (dbms-csv). Its messages go to standard error, each after
// kCsvPrefix and, for a file, the file's name and ": "; a refusal of a value or
// a name starts with where it stands: "row R, column "NAME": ".
namespace msg {
inline constexpr std::string_view kCsvPrefix = "dbms-csv: ";
inline constexpr std::string_view kCsvHint = "try 'dbms-csv --help'";
inline constexpr std::string_view kCsvDelimiter =
    "the delimiter is one character other than a double quote or a line break (or \"tab\")";
inline constexpr std::string_view kCsvStandardInput = "standard input";
inline constexpr std::string_view kCsvStandardOutput = "standard output";
// Where a refusal stands: kCsvRow and the record's number in the file (the
// header is row 1), then kCsvColumn and the attribute's name in quotes.
inline constexpr std::string_view kCsvRow = "row ";
inline constexpr std::string_view kCsvColumn = ", column ";
// Progress lines on a terminal: the label, ": ", the rows, " rows", ", " the percent, "%".
inline constexpr std::string_view kCsvReading = "reading";
inline constexpr std::string_view kCsvWriting = "writing";
inline constexpr std::string_view kCsvCannotRead = "cannot read the file: ";  // then the reason
inline constexpr std::string_view kCsvCannotWrite = "could not write ";       // then the file name
inline constexpr std::string_view kCsvMalformed =
    "not CSV as RFC 4180 reads it: ";  // libcsv's text
inline constexpr std::string_view kCsvNoHeader =
    "the file holds no header row (give the attribute names with --names)";
inline constexpr std::string_view kCsvValueQuote =
    "the value holds a double quote, which a script cannot hold";
inline constexpr std::string_view kCsvValueLineBreak =
    "the value holds a line break, which a script cannot hold";
inline constexpr std::string_view kCsvValueNul =
    "the value holds a NUL byte, which a script cannot hold";
inline constexpr std::string_view kCsvNameEmpty = "the attribute name is empty";
inline constexpr std::string_view kCsvNameBlank =
    "the attribute name is not one token: it holds white space";
inline constexpr std::string_view kCsvNamePunctuation =
    "the attribute name is a lone ;, (, ) or , which the language reads as punctuation";
inline constexpr std::string_view kCsvNameQuote =
    "the attribute name holds a double quote, which the language reads as a value";
inline constexpr std::string_view kCsvNameNul = "the attribute name holds a NUL byte";
inline constexpr std::string_view kCsvNameTwice = "the attribute name appears twice";
// Printed as: "row R: ", the field count, kCsvFieldsMiddle, the header's count.
inline constexpr std::string_view kCsvFieldsMiddle = " fields, but the header has ";
inline constexpr std::string_view kCsvChanged =
    "the file changed while it was read; nothing is written";
inline constexpr std::string_view kCsvCannotSpool =
    "cannot make a temporary file to read the input twice: ";  // then the reason
inline constexpr std::string_view kCsvBadTable =
    "cannot be a relation name (not one token); give a name with --table";
inline constexpr std::string_view kCsvSampleName =
    "note: every run of dbms starts with a sample relation of this name, and a lookup by name "
    "finds that one first: ";  // then the name
inline constexpr std::string_view kCsvNoKey = "--key names no attribute: ";
// Export.
inline constexpr std::string_view kCsvReplayEnded = "the replay ends at this line: ";
inline constexpr std::string_view kCsvReplayExit = "the replay ends at an EXIT line: ";
inline constexpr std::string_view kCsvNoRelation = "no relation is named ";
inline constexpr std::string_view kCsvNoAttributes = "the relation has no attributes: ";
inline constexpr std::string_view kCsvEmptyResult =
    "the expression yields the empty relation without attributes: ";
inline constexpr std::string_view kCsvEvaluationFailed = "the expression failed: ";
}  // namespace msg
