// The texts of the course algebra: its refusals, which docs/messages.md
// catalogues, and what the switch between the algebras says. A message with
// a part that changes is written as its pieces around that part.
#pragma once

#include <string_view>

#include "store/message_template.h"

namespace msg::course {

// Reading an expression.
inline constexpr std::string_view kOperandMissing =
    "Syntax error! an operand belongs here: a relation name or an expression in parentheses.";
// The word that needs its parenthesis (select, project, ...).
inline constexpr Template<1> kParenthesisAfter = "Syntax error! ( belongs after {}.";
// The token where an operator or the final ; belongs.
inline constexpr Template<1> kNoOperator =
    "Syntax error! {} is no operator: the expression goes on with + - * & / join intersect "
    "divide, or ends with ;";
inline constexpr std::string_view kValueMissing =
    "Syntax error! a value belongs here: an attribute, a \"text\" or an integer.";
// The token where a comparison belongs.
inline constexpr Template<1> kComparisonMissing =
    "Syntax error! {} is no comparison: compare with == != < <= > >=";
inline constexpr std::string_view kAttributeMissing =
    "Syntax error! an attribute name belongs here.";
inline constexpr std::string_view kUnmatchedClose = "Syntax error! this ) closes no (.";
inline constexpr std::string_view kNameMissing =
    "Syntax error! a name belongs here, for rename's relation or attributes.";
inline constexpr std::string_view kMixedRenaming =
    "Syntax error! a renaming list gives every attribute a new name, or pairs new <- old; "
    "not both.";

// Checking it against the catalogue.
inline constexpr Template<1> kNoRelation = "Failure to evaluate: no relation is named {}.";
// The name, and the attributes there are ("none" for none).
inline constexpr Template<2> kNoAttribute =
    "Failure to evaluate: no attribute is named {} here; the attributes are {}.";
// The same where a value could stand, with the name once more.
inline constexpr Template<3> kNoAttributeQuote =
    "Failure to evaluate: no attribute is named {} here; the attributes are {} (a text is "
    "written in quotes: \"{}\").";
inline constexpr std::string_view kNone = "none";
// The name, and the qualified names it may mean ("a.x or b.x").
inline constexpr Template<2> kAmbiguous = "Failure to evaluate: {} is ambiguous here: write {}.";
inline constexpr std::string_view kOr = " or ";
// The two sides, as written.
inline constexpr Template<2> kCannotCompare =
    "Failure to compare: {} with {}: an integer and a text.";
inline constexpr Template<1> kIntegerTooLarge = "Failure to compare: {} does not fit in 32 bits.";
// The operator, and the attributes of each operand.
inline constexpr Template<3> kIncompatible =
    "Failure to evaluate: the operands of {} differ in their attributes: ({}) and ({}).";
// The attribute and the operator.
inline constexpr Template<2> kKinds =
    "Failure to evaluate: {} is an integer on one side of {} and a text on the other.";
inline constexpr Template<2> kRenameNames = "Failure to rename: {} new names for {} attributes.";
inline constexpr Template<1> kTwice =
    "Failure to evaluate: {} would name two attributes of the result: list an attribute once, "
    "and give each a name of its own.";
inline constexpr Template<1> kJoinTwice =
    "Failure to join: {} names two attributes of one operand; rename one of them first.";
inline constexpr Template<1> kDivisorAttribute =
    "Failure to divide: {} is an attribute of the divisor, but not of the dividend.";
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
// The script whose first line switched.
inline constexpr Template<1> kScriptSwitched =
    "Algebra: course, as {} asks in its first line. Relations are sets; joins, intersection "
    "and division nest freely.";
// At a terminal, after an INSERT: the relation; the count and the relation.
inline constexpr Template<1> kTupleThere =
    "The tuple is in {} already: a relation of the course algebra holds each tuple once.";
inline constexpr Template<2> kTuplesThere =
    "{} of the tuples are in {} already: a relation of the course algebra holds each tuple "
    "once.";

}  // namespace msg::course
