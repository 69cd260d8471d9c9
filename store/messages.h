// The messages of the language and of the program dbms, each spelled once:
// those the catalogue of messages (docs/messages.md) describes, and the
// texts every run prints. The terminal's own texts are beside it
// (shell/terminal/messages.h, shell/dot_messages.h), and each companion
// program keeps its own.
//
// Texts marked "no line break" run straight into whatever is printed next
// (often the next prompt); that run-on is part of the console output. The
// others are printed with a line break after them. A message that names a
// value is one template (store/message_template.h), its holes "{}".
#pragma once

#include <string_view>

#include "store/message_template.h"

namespace msg {

// Shell.
inline constexpr std::string_view kPrompt = "Enter DBMS Commands: ";  // no line break
inline constexpr std::string_view kMissingSemicolon = "ERROR! missing semicolon ";
inline constexpr std::string_view kNotACommand = "Not a valid command or query.";
inline constexpr std::string_view kPassingArguments =
    "Passing the following arguments to dbEngine: ";
inline constexpr Template<1> kCommandEcho = "Command: {}";  // the command word
inline constexpr std::string_view kPassingQuery = "Passing query to dbEngine.";
inline constexpr std::string_view kTokenListHeader = "TokenList: ";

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
// The text that is no number.
inline constexpr Template<1> kCompareNotNumber =
    "Failure to compare: \"{}\" cannot be read as an integer.";
inline constexpr std::string_view kOutOfMemory = "Failure to evaluate: not enough memory.";
// The limit.
inline constexpr Template<1> kTooDeep =
    "Failure to evaluate: the expression nests more than {} levels of parentheses.";

// Commands.
inline constexpr std::string_view kSyntaxError = "Syntax error!";
inline constexpr std::string_view kSyntaxError1 = "Syntax error! 1";
inline constexpr std::string_view kSyntaxError2 = "Syntax error! 2";
inline constexpr std::string_view kSyntaxError3 = "Syntax error! 3";
inline constexpr std::string_view kInsertedString =
    "Incorrect type matching. Tried to insert string.";
inline constexpr std::string_view kInsertedInteger =
    "Incorrect type matching. Tried to insert integer.";
// The column count (no line break).
inline constexpr Template<1> kTooMany =
    "Too many values trying to be inserted. Only insert {} values.";
// The column count (no line break).
inline constexpr Template<1> kTooFew = "Too few values trying to be inserted. Insert {} values.";
inline constexpr std::string_view kValuesShouldBe = "The values should be: ";  // no line break
// The type token.
inline constexpr Template<1> kBadType =
    "Failure to create: \"{}\" is not a type: write INTEGER or a type with its size, such as "
    "VARCHAR(20).";

// Scripts, each around the file's name (with ".txt").
// SAVE names the file by the name it was given and kScriptExtension, so that
// it can report without allocating.
inline constexpr Template<2> kSaveFailed = "Failure to save: could not write {}{}.";
inline constexpr Template<1> kOpenFailed = "Failure to open: could not read {}.";
inline constexpr Template<1> kOpenCycle = "Failure to open: {} is already being replayed.";
inline constexpr Template<1> kOpenTooDeep = "Failure to open: {} opens scripts nested too deeply.";
// What SAVE and OPEN append to the name they are given.
inline constexpr std::string_view kScriptExtension = ".txt";

// Standard streams that fail, printed on standard error around the system's
// reason (reportOnStandardError, store/output.h).
inline constexpr Template<1> kReadError = "dbms: cannot read standard input: {}";
inline constexpr Template<1> kWriteError = "dbms: cannot write standard output: {}";

// The messages of the fatal errors (see language/commands.h): each of them,
// and no other message, ends the run outside a terminal. One printed with a
// number is listed by the text before it.
inline constexpr std::string_view kFatalMessages[] = {
    kNotACommand, kProjectionSyntax, kRenameSyntax,    kRenameCount,
    kNotInteger,  kInsertedString,   kInsertedInteger, kTooMany.piece(0),
};

}  // namespace msg

// The command line of dbms. --help prints kUsage on standard output, with the
// folders of the documentation and of the examples where the running program
// finds them (shell/installed_places.h); --version prints kVersion;
// --algebra course|spec starts a session. Any other argument prints
// kUnexpectedArgument, a line break and kUsage on standard error.
namespace msg {
inline constexpr Template<1> kVersion = "dbms {}";  // the version
inline constexpr Template<1> kUnexpectedArgument = "dbms: unexpected argument: {}";
inline constexpr Template<2> kUsage =
    "Usage: dbms             start a session: statements from standard input\n"
    "       dbms --algebra course|spec\n"
    "                        start one in the course algebra (sets, joins,\n"
    "                        intersection, division, nested freely) or the\n"
    "                        language's own, the default\n"
    "       dbms --help      print this text\n"
    "       dbms --version   print the version\n"
    "\n"
    "dbms is a small relational database for the terminal. It reads one statement\n"
    "of its command language per line, typed after the prompt or piped in\n"
    "(dbms < script.txt). SAVE name ; writes the statements of the run to\n"
    "name.txt, and OPEN name ; replays such a script from the working folder.\n"
    "\n"
    "Companion programs: dbms-csv (CSV files in and out), dbms-explain (why a\n"
    "query gave the result it did), dbms-check (whether two queries agree).\n"
    "\n"
    "The guide to the language (guide.md) and the catalogue of messages\n"
    "(messages.md) are in {}\n"
    "and the example databases in {}\n"
    "(copy that folder into the working folder to OPEN them). Manual pages:\n"
    "man dbms, man 5 dbms.";
}  // namespace msg
