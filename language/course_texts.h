// The texts of the course algebra: its refusals, which docs/messages.md
// catalogues, and what the switch between the algebras says. A message with
// a part that changes is written as its pieces around that part.
#pragma once

#include <string_view>

namespace msg::course {

// Reading an expression.
inline constexpr std::string_view kOperandMissing =
    "Syntax error! an operand belongs here: a relation name or an expression in parentheses.";
inline constexpr std::string_view kParenthesisAfterHead = "Syntax error! ( belongs after ";
inline constexpr std::string_view kParenthesisAfterTail = ".";
inline constexpr std::string_view kNoOperatorHead = "Syntax error! ";
inline constexpr std::string_view kNoOperatorTail =
    " is no operator: the expression goes on with + - * & / join intersect divide, or ends with ;";
inline constexpr std::string_view kValueMissing =
    "Syntax error! a value belongs here: an attribute, a \"text\" or an integer.";
inline constexpr std::string_view kComparisonMissingHead = "Syntax error! ";
inline constexpr std::string_view kComparisonMissingTail =
    " is no comparison: compare with == != < <= > >=";
inline constexpr std::string_view kAttributeMissing =
    "Syntax error! an attribute name belongs here.";
inline constexpr std::string_view kUnmatchedClose = "Syntax error! this ) closes no (.";
inline constexpr std::string_view kNameMissing =
    "Syntax error! a name belongs here, for rename's relation or attributes.";
inline constexpr std::string_view kMixedRenaming =
    "Syntax error! a renaming list gives every attribute a new name, or pairs new <- old; "
    "not both.";

// Checking it against the catalogue.
inline constexpr std::string_view kNoRelationHead = "Failure to evaluate: no relation is named ";
inline constexpr std::string_view kNoAttributeHead = "Failure to evaluate: no attribute is named ";
inline constexpr std::string_view kNoAttributeMiddle = " here; the attributes are ";
inline constexpr std::string_view kNoAttributeNone = " here; there are no attributes";
inline constexpr std::string_view kQuoteText = " (a text is written in quotes: \"";
inline constexpr std::string_view kQuoteTextTail = "\")";
inline constexpr std::string_view kAmbiguousHead = "Failure to evaluate: ";
inline constexpr std::string_view kAmbiguousMiddle = " is ambiguous here: write ";
inline constexpr std::string_view kOr = " or ";
inline constexpr std::string_view kCannotCompareHead = "Failure to compare: ";
inline constexpr std::string_view kCannotCompareMiddle = " with ";
inline constexpr std::string_view kCannotCompareTail = ": an integer and a text.";
inline constexpr std::string_view kIntegerTooLargeTail = " does not fit in 32 bits.";
inline constexpr std::string_view kIncompatibleHead = "Failure to evaluate: the operands of ";
inline constexpr std::string_view kIncompatibleMiddle = " differ in their attributes: (";
inline constexpr std::string_view kIncompatibleAnd = ") and (";
inline constexpr std::string_view kIncompatibleTail = ").";
inline constexpr std::string_view kKindsHead = "Failure to evaluate: ";
inline constexpr std::string_view kKindsMiddle = " is an integer on one side of ";
inline constexpr std::string_view kKindsTail = " and a text on the other.";
inline constexpr std::string_view kRenameCountHead = "Failure to rename: ";
inline constexpr std::string_view kRenameCountMiddle = " new names for ";
inline constexpr std::string_view kRenameCountTail = " attributes.";
inline constexpr std::string_view kTwiceHead = "Failure to evaluate: ";
inline constexpr std::string_view kTwiceTail =
    " would name two attributes of the result: list an attribute once, and give each a name "
    "of its own.";
inline constexpr std::string_view kJoinTwiceHead = "Failure to join: ";
inline constexpr std::string_view kJoinTwiceTail =
    " names two attributes of one operand; rename one of them first.";
inline constexpr std::string_view kDivisorAttributeHead = "Failure to divide: ";
inline constexpr std::string_view kDivisorAttributeTail =
    " is an attribute of the divisor, but not of the dividend.";
inline constexpr std::string_view kDivisorTwice =
    "Failure to divide: the divisor names one attribute twice.";
inline constexpr std::string_view kNothingLeft =
    "Failure to divide: the divisor holds every attribute of the dividend, and the quotient "
    "would hold none.";

// The two algebras.
inline constexpr std::string_view kCourseInForce =
    "Algebra: course. Relations are sets; select, project, rename, + - * and join, intersect, "
    "divide nest freely (.help course).";
inline constexpr std::string_view kOwnInForce =
    "Algebra: spec. One operator an expression, as the language has it.";
inline constexpr std::string_view kScriptSwitchedHead = "Algebra: course, as ";
inline constexpr std::string_view kScriptSwitchedTail =
    " asks in its first line. Relations are sets; joins, intersection and division nest freely.";
inline constexpr std::string_view kSqlNeedsCourse =
    "SQL is written for the course algebra: .algebra course first.";
inline constexpr std::string_view kTupleThereHead = "The tuple is in ";
inline constexpr std::string_view kTupleThereTail =
    " already: a relation of the course algebra holds each tuple once.";
// After the number of tuples (then the relation and kTupleThereTail).
inline constexpr std::string_view kTuplesThereMiddle = " of the tuples are in ";

// At a terminal only: .help in the course algebra. Its entries come before
// the language's own (msg::help) while the course algebra is in force, and
// after them otherwise; the aliases lead to them.
namespace help {
struct Entry {
    std::string_view word;
    std::string_view text;
};
inline constexpr std::string_view kOverviewLine =
    "  .algebra course|spec   .sql EXPRESSION   (.help course: the course algebra)\n";
inline constexpr Entry kEntries[] = {
    {"course",
     "The course algebra (.algebra course; .algebra spec goes back to the language's own):\n"
     "relations are sets, and expressions nest freely. Each operator is a word or a symbol:\n"
     "  select ( condition ) e  \u03c3     project ( a , b ) e  \u03c0     rename [ r ] ( a , b ) e  \u03c1\n"
     "  e + e  \u222a     e - e  \u2212     e * e  \u00d7     e join e  \u22c8     e join ( condition ) e\n"
     "  e & e  \u2229 (or intersect)     e / e  \u00f7 (or divide)\n"
     "  select, project and rename bind first, then * join /, then &, then + -; each\n"
     "  level groups from the left, and parentheses group anything.\n"
     "  x <- project ( name ) ( student join takes / project ( cid ) course ) ;\n"
     "  .sql EXPRESSION prints the expression in SQL; .help join, .help divide tell more.\n"},
    {"select",
     "name <- select ( condition ) operand ;      (the course algebra; \u03c3 too)\n"
     "  The tuples for which the condition holds: comparisons == != < <= > >= of\n"
     "  attributes (s.sid where two share a name), \"texts\" and integers, joined by\n"
     "  not, and, or (binding in that order) and parentheses. Integers compare by value,\n"
     "  texts letter by letter; an integer and a text cannot be compared.\n"
     "  x <- select ( year >= 3 and not dept == \"CS\" ) student ;\n"},
    {"project",
     "name <- project ( attribute , ... ) operand ;      (the course algebra; \u03c0 too)\n"
     "  The named attributes, in the order named; each tuple once.\n"
     "  x <- project ( name ) student ;\n"},
    {"rename",
     "name <- rename [ relation ] ( new , ... ) operand ;    (the course algebra; \u03c1 too)\n"
     "name <- rename ( new <- old , ... ) operand ;   name <- rename relation operand ;\n"
     "  New names for every attribute in order, or for some by their old names; a new\n"
     "  relation name qualifies the attributes, for a relation joined with itself.\n"
     "  x <- student join ( student.year == s2.year ) rename s2 student ;\n"},
    {"union",
     "a + b  \u222a     a - b  \u2212     a & b  \u2229 (or intersect)      (the course algebra)\n"
     "  Union, difference and intersection of relations whose attributes have the same\n"
     "  names in the same order (integers or texts alike); each tuple once.\n"
     "  x <- project ( sid ) student - project ( sid ) takes ;\n"},
    {"product",
     "a * b  \u00d7      (the course algebra)\n"
     "  Every tuple of a with every tuple of b. Attributes that share a name are both kept:\n"
     "  write student.sid and takes.sid, and the result shows them so.\n"
     "  x <- select ( student.sid == takes.sid ) ( student * takes ) ;\n"},
    {"join",
     "a join b  \u22c8       a join ( condition ) b      (the course algebra)\n"
     "  The natural join matches the attributes a and b share by name and keeps them once\n"
     "  (with none shared it is the product); with a condition it is the selection of the\n"
     "  product. Both are found by hashing, never by building the product.\n"
     "  x <- student join takes ;   y <- student join ( student.sid < takes.sid ) takes ;\n"},
    {"divide",
     "r / s  \u00f7 (or r divide s)      (the course algebra)\n"
     "  The tuples over r's attributes that s lacks that occur in r with every tuple of s\n"
     "  (with an empty s, every such tuple of r); s's attributes must all be r's.\n"
     "  x <- takes / project ( cid ) select ( dept == \"CS\" ) course ;\n"},
    {".algebra",
     ".algebra course   .algebra spec\n"
     "  The course algebra (sets, joins, intersection, division, free nesting: .help course)\n"
     "  or the language's own. Kept in the settings file; SAVE in the course algebra writes\n"
     "  .algebra course ; first, and OPEN of such a script switches to it.\n"},
    {".sql",
     ".sql EXPRESSION\n"
     "  The expression in SQL (the course algebra): SELECT DISTINCT, UNION, EXCEPT,\n"
     "  INTERSECT, NATURAL JOIN, JOIN ... ON, division by NOT EXISTS.\n"
     "  .sql project ( name ) ( student join takes )\n"},
};
inline constexpr Entry kAliases[] = {
    {"\u03c3", "select"},    {"\u03c0", "project"},  {"\u03c1", "rename"},   {"\u222a", "union"},
    {"\u2212", "union"},     {"&", "union"},         {"intersect", "union"}, {"\u2229", "union"},
    {"intersection", "union"}, {"\u00d7", "product"}, {"\u22c8", "join"},    {"natural", "join"},
    {"theta", "join"},        {"/", "divide"},        {"\u00f7", "divide"},  {"division", "divide"},
    {"sql", ".sql"},          {"algebra", ".algebra"},
};
}  // namespace help

}  // namespace msg::course
