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
inline constexpr std::string_view kTupleThereHead = "The tuple is in ";
inline constexpr std::string_view kTupleThereTail =
    " already: a relation of the course algebra holds each tuple once.";
// After the number of tuples (then the relation and kTupleThereTail).
inline constexpr std::string_view kTuplesThereMiddle = " of the tuples are in ";

}  // namespace msg::course
