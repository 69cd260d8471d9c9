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

}  // namespace msg

// At a terminal only: the lasting history and the recovery file.
namespace msg {
// Notes on standard error, at most one of each at start-up: kNoteHead, the
// file, kHistoryNoteTail or kRecoveryNoteTail, then the system's reason.
inline constexpr std::string_view kNoteHead = "dbms: ";
inline constexpr std::string_view kHistoryNoteTail =
    ": not usable as the history file, so the lines of this run are not kept: ";
inline constexpr std::string_view kNoHomeFolder =
    "dbms: no home folder, so no lasting history (set DBMS_HISTORY to name a file)";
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
