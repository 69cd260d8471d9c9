// The texts of the program dbms-explain itself: its help and its usage errors
// (the explanations' own are in shell/explain/messages.h).
#pragma once

#include <string_view>

#include "store/message_template.h"

namespace msg::explain {

inline constexpr Template<1> kProgramVersion = "dbms-explain {}";  // the version
inline constexpr std::string_view kDescription =
    "Explains statements of the dbms language: for every query, SHOW of an expression,\n"
    "INSERT ... VALUES FROM RELATION, UPDATE and DELETE it prints the tree of the\n"
    "evaluation with the attributes and tuple count of every node, then notes on\n"
    "tokens that were ignored and on forms that came out empty. Statements are\n"
    "taken from the arguments, or from standard input, one per line. With --sql, each\n"
    "expression of the course algebra is shown in SQL too.\n"
    "Exit status: 0 when every statement was explained, 1 when one was fatal,\n"
    "2 on a usage error.";
inline constexpr std::string_view kDbOption =
    "replay SCRIPT.txt first (its output discarded), so that the statements see that database";
inline constexpr std::string_view kStatementsOption = "statements to explain, each ending with ;";
inline constexpr std::string_view kAlgebraOption =
    "read the statements in the course algebra (sets, joins, intersection, division, nested "
    "freely) or the language's own; a --db script that begins with .algebra course ; "
    "switches too";
inline constexpr std::string_view kSqlOption =
    "after each explanation of a course-algebra expression, its SQL";
// Usage errors and what stopped the --db script, on standard error, each
// filled into kProgram.
inline constexpr Template<1> kProgram = "dbms-explain: {}";
inline constexpr Template<1> kCannotRead = "cannot read {}.txt";  // the script's name
// The message that ended the script.
inline constexpr Template<1> kScriptFatal = "the script stopped at a fatal line: {}";
// Where, and the line there.
inline constexpr Template<2> kScriptEnded = "{}: the replay ends at this line: {}";
inline constexpr std::string_view kScriptExit =
    "the script ends the run at an EXIT line, so no statement runs after it";
inline constexpr std::string_view kScriptNameBlank =
    "a script name holds no blanks (OPEN could not name it either)";
// What the options' parser said.
inline constexpr Template<1> kSeeHelp = "{} (see dbms-explain --help)";
inline constexpr Template<1> kReadError = "dbms-explain: cannot read standard input: {}";

}  // namespace msg::explain
