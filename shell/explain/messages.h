// The texts of an explanation: its tree and its notes, printed by the shell
// after a statement at a terminal and by dbms-explain. A note names the
// tokens it is about in backquotes. A text that begins with a punctuation
// mark ("; ...", ", so ...") goes on a note before it.
#pragma once

#include <string_view>

#include "store/message_template.h"

namespace msg::explain {

// Tree: a line for each node, its label, then ": " and what it gave.
inline constexpr Template<1> kRelation = "relation {}";
inline constexpr std::string_view kEmptyRelation = "empty relation";
// The condition, the names: as the statement lists them.
inline constexpr Template<1> kSelect = "select ( {} )";
inline constexpr Template<1> kProject = "project ( {} )";
inline constexpr Template<1> kRename = "rename ( {} )";
inline constexpr std::string_view kUnion = "union +";
inline constexpr std::string_view kDifference = "difference -";
inline constexpr std::string_view kProduct = "product *";
inline constexpr Template<1> kUnrecognised = "evaluation at `{}`";
// UPDATE and DELETE: the target, then with a condition kWhere.
inline constexpr Template<1> kUpdate = "update {}";
inline constexpr Template<1> kDelete = "delete from {}";
inline constexpr Template<1> kWhere = " where ( {} )";
inline constexpr std::string_view kStopped = ": stopped";
// After the explanation of a course-algebra expression (dbms-explain --sql).
inline constexpr Template<1> kSql = "  SQL: {}";
inline constexpr Template<1> kTuple = "{} tuple";
inline constexpr Template<1> kTuples = "{} tuples";
inline constexpr Template<1> kOfAttributes = " of ({})";
inline constexpr std::string_view kNoAttributes = ", no attributes";
// The tuples chosen, of the target's (kTuple or kTuples).
inline constexpr Template<2> kChosen = "{} of {} chosen";
inline constexpr std::string_view kFatal = "fatal: ";
inline constexpr std::string_view kRefused = "refused: ";
inline constexpr std::string_view kFailed = "failed: ";
inline constexpr std::string_view kNote = "note: ";
// After the notes shown, how many more were found; the second when the
// finding stopped, so that there may be more still.
inline constexpr Template<1> kMoreNotes = "{} more notes are left out";
inline constexpr Template<1> kAtLeastMoreNotes = "{} or more further notes are left out";

// Notes. The names a note may have meant: kDidYouMean, the first, kOr before
// each other, "?".
inline constexpr std::string_view kDidYouMean = "; did you mean ";
inline constexpr std::string_view kOr = " or ";
inline constexpr Template<1> kNotRead = "`{}` is not read: nothing after a complete form is";
inline constexpr Template<1> kWrite = "; write {}";
inline constexpr std::string_view kNestOnTheRight =
    "; nest further operations in parentheses on the right, as in a + ( b * c )";
inline constexpr Template<1> kShowNameOnly =
    "`{}` is not read: SHOW of a relation name shows that relation alone";
inline constexpr Template<1> kNoRelation = "`{}` names no relation";
inline constexpr std::string_view kFormEmpty = ", so the result is the empty relation";
inline constexpr std::string_view kFormEnds =
    ", so the form ends there and the result is the empty relation";
inline constexpr std::string_view kExpressionMissing =
    "the expression is missing, so the result is the empty relation";
inline constexpr Template<1> kBeginsNoForm =
    "`{}` begins no form (select, project, rename, a relation name or \"(\"), so the result is "
    "the empty relation";
inline constexpr std::string_view kSelectNeedsParenthesis =
    "select needs \"(\" condition \")\" after it, so the result is the empty relation";
// The relation's name, three times.
inline constexpr Template<3> kNameAlone =
    "a relation name alone is not an expression: the result is the empty relation, not a copy "
    "of {} (a copy is {} + {})";
inline constexpr Template<1> kNotAnOperator =
    "`{}` is not + - or *, so the form ends and the result is the empty relation";
inline constexpr std::string_view kOperandMissing =
    "the operand is missing, so the form ends and the result is the empty relation";
inline constexpr Template<1> kNotAnOperand =
    "`{}` is neither a relation name nor \"(\", so the form ends and the result is the empty "
    "relation";
// select, project or rename where a relation name was wanted, inside
// parentheses or as an operand of + - or *: the word, the inner step.
inline constexpr Template<2> kNestedForm =
    "`{}` inside parentheses is looked up as a relation name: parentheses hold a relation name, "
    "+ - or * and an operand (only rename takes any form after it); store the inner step under "
    "a name first: inner <- {} ; then write inner in its place";
inline constexpr Template<2> kNestedOperand =
    "`{}` is looked up as a relation name: an operand of + - or * is a relation name or "
    "( name op operand ); store the inner step under a name first: inner <- {} ; then write "
    "inner in its place";
// Parentheses around a name alone: the name, three times; in a query then
// kCopy, the name twice.
inline constexpr Template<3> kLoneName =
    "`( {} )`: parentheses hold an operation such as ( {} * b ), not a name alone: write {} "
    "without them";
inline constexpr Template<2> kCopy = " (a copy is {} + {})";
// JOIN (in any case): the word, the operands on either side of it.
inline constexpr Template<3> kJoin =
    "`{}` is no operator of this language: a join is a product, then a select of the tuples "
    "that match, as in select ( a == b ) ( {} * {} ) with a of the one and b of the other "
    "(rename one first when they share the name); .help join shows it";
inline constexpr Template<1> kUnknownAfterParenthesis =
    "`{}` names no relation (FAILURE TO FIND), so the result is the empty relation";
inline constexpr std::string_view kConditionShort =
    "a condition needs an attribute, an operator and a value";
// The name, and the attributes it is not among (with the relation's name
// for UPDATE and DELETE).
inline constexpr Template<2> kNoAttribute = "`{}` names no attribute of {}";
inline constexpr Template<1> kNotAnOperatorOfSix = "`{}` is none of == != >= <= > <";
inline constexpr std::string_view kSelectKeepsAll = ", so select keeps every tuple";
inline constexpr std::string_view kChangeRefuses = ", so the statement is refused";
// The operator, the attribute.
inline constexpr Template<2> kComparesIntegers =
    "`{}` compares integers, but `{}` is not an INTEGER attribute";
// The token, twice.
inline constexpr Template<2> kComparedAsEmpty =
    "`{}` names no attribute and is not quoted, so it is compared as the empty text; write \"{}\"";
inline constexpr Template<1> kAfterThird =
    "`{}` is not read: a condition is one comparison, and only its first three tokens count";
// After kAfterThird when the rest is `and` or `or` and a comparison (kBoth,
// kEither): the
// first comparison, the operand, the second (and for `or` the operand again).
inline constexpr Template<3> kBoth =
    "; for both, select from a select: s <- select ( {} ) {} ; then select ( {} ) s";
inline constexpr Template<4> kEither =
    "; for either, two selects and a union: a <- select ( {} ) {} ; b <- select ( {} ) {} ; "
    "then a + b";
// == or != between an INTEGER attribute and a VARCHAR one: the comparison;
// each attribute with kAn or kA and its type; the operator. Then kMixedChose
// with the tuples it chose and of how many.
inline constexpr Template<8> kMixedTypes =
    "`{}` compares `{}`, {} {} attribute, with `{}`, {} {} one: {} compares their cells as "
    "texts, so only cells written alike match";
inline constexpr std::string_view kAn = "an";
inline constexpr std::string_view kA = "a";
inline constexpr Template<2> kMixedChose = " ({} of {} tuples here)";
// A union or difference whose same-named attributes differ in type: the
// operator, the attribute, its type on the left and on the right; then
// kTypesUnion or kTypesDifference.
inline constexpr Template<4> kTypesDiffer =
    "`{}` takes attributes of the same names whose types differ: `{}` is {} on the left and {} "
    "on the right";
inline constexpr std::string_view kTypesUnion =
    "; the result keeps the left's types, and tuples are compared as texts";
inline constexpr std::string_view kTypesDifference =
    "; tuples are compared as texts, so only a tuple written alike on the right removes one";
// A long list of names: its first names, then how many there are.
inline constexpr Template<1> kListCut = ", ... {} in all)";
inline constexpr Template<1> kUnclosedQuote =
    "`{}` opens a quote that no later quote closes: the value is the rest of the token";
inline constexpr std::string_view kProjectDrops = ": dropped from the projection";
inline constexpr Template<1> kCommaTakenAsName =
    "`{}` is taken as a new name: after a \",\" rename always takes the next token as a name";
// The names given, the attributes there are.
inline constexpr Template<2> kRenameGives = "rename gives {} names to a relation of {} attributes";
inline constexpr Template<1> kGlued =
    "`{}` is one token: parentheses and commas must stand apart, with blanks around them";
// Operands of + or - that are not union-compatible: their attribute counts,
// or the first place where they differ and the name on each side.
inline constexpr Template<2> kIncompatibleCount =
    "not union-compatible: the left operand has {} attributes and the right {}; the result is "
    "the left operand unchanged";
inline constexpr Template<3> kIncompatibleAt =
    "not union-compatible: attribute {} is `{}` on the left and `{}` on the right; the result is "
    "the left operand unchanged";
inline constexpr std::string_view kNoFinalSemicolon =
    "statements end with a blank and `;`; type .help";
inline constexpr Template<1> kGluedSemicolon =
    "`{}` holds the `;`: statements end with a blank and `;`; type .help";
inline constexpr Template<1> kNoStatement =
    "`{}` is no statement: type .help for help, and EXIT ; or .quit to end the session";
// The token, the command word it may have meant.
inline constexpr Template<2> kCapitals = "`{}` is no command: command words are in capitals, {}";
inline constexpr std::string_view kNotAStatement =
    "a statement begins with a command word (CREATE TABLE, INSERT INTO, UPDATE, DELETE FROM, "
    "SHOW, SAVE, OPEN, CLOSE, EXIT) or is a query (name <- expression ;): type .help";
inline constexpr Template<1> kGluedArrow =
    "`{}` is one token: `<-` stands apart, with blanks around it";
// After kNoRelation: the form word the name may have meant.
inline constexpr Template<1> kFormWordCase = "; form words are in lower case: {}";
// The name, three times.
inline constexpr Template<3> kNameTaken =
    "a relation named {} already exists; SHOW {} finds the older one: CLOSE {} first (it closes "
    "every relation of the name), then run this again";
// An OPEN whose script made relations of names taken already: CLOSE and
// each name (kCloseEach, each followed by a blank); then for each name, the
// name twice, and when the script inserted into it, kOpenTakenInserted with
// the tuples it added, the name, and the tuples the older relation now holds.
inline constexpr Template<1> kOpenTaken =
    "the script made relations of names taken already, and lookups such as SHOW find the older "
    "ones; to have the script's relations alone, type .new (a new session with the sample "
    "relations only) and OPEN it again, or close every one of them and OPEN it again: {}";
inline constexpr Template<1> kCloseEach = "CLOSE {} ; ";
inline constexpr Template<2> kOpenTakenName =
    "{}: the script made another `{}`, which lookups never find";
inline constexpr Template<3> kOpenTakenInserted =
    "; the {} tuples it inserted went into the older `{}` too, now {} tuples";
// After kNoRelation.
inline constexpr std::string_view kNothingInserted = ", so nothing is inserted";
inline constexpr std::string_view kNothingClosed = ", so nothing is closed";
// A value that does not fit: the token, the attribute, the text without quotes.
inline constexpr Template<3> kQuotedForInteger =
    "`{}` is quoted, but `{}` is an INTEGER attribute: write {} without quotes";
// The token, the attribute, its type, the token.
inline constexpr Template<4> kUnquotedForText =
    "`{}` is not quoted, but `{}` is a {} attribute: write \"{}\"";
// The result's attribute, its type, the target's attribute.
inline constexpr Template<3> kResultInto =
    "`{}` of the result is {}, but it would go into `{}`, an INTEGER attribute: the result's "
    "attributes go into the table's in order";
// Where UPDATE or DELETE stopped reading; most go on with kAsIn and an example.
inline constexpr Template<1> kAsIn = ", as in {}";
inline constexpr std::string_view kWantedSet =
    "UPDATE reads SET ( attribute = value , ... ) after the relation's name";
inline constexpr std::string_view kWantedParenthesis =
    "SET is followed by ( attribute = value , ... )";
inline constexpr Template<1> kWantedAssignment =
    "`{}` is not followed by =: each attribute of the SET list takes = and a value";
inline constexpr std::string_view kWantedValue = "a value must follow =";
inline constexpr std::string_view kWantedClose = "the SET list does not end with )";
inline constexpr std::string_view kWantedScope =
    "the statement ends here with ; or goes on with WHERE ( condition )";
inline constexpr std::string_view kWantedFrom =
    "DELETE is followed by FROM and the relation's name";
// The text given, the attribute, the cell that differs in letter case.
inline constexpr Template<3> kOtherCase =
    "no tuple holds {} in `{}`; \"{}\" is there: texts compare with their letter case";
// The condition, the attribute; with a product's twin attributes, kTwins and
// their count and name.
inline constexpr Template<2> kItself = "`{}` compares `{}` with itself";
inline constexpr Template<2> kTwins =
    ": the operand has {} attributes named `{}` (a product of relations that share the name) and "
    "a name finds the first; rename the attributes of one relation first, in a query of its own";
// The form's token, which of several like tokens the note it follows is on
// (one of kOrdinals, or empty when the token is the only one), that token.
inline constexpr Template<3> kOnEmpty =
    "`{}` works on the empty relation an operand gave (see the note on {}`{}`), so nothing of it "
    "is checked";
inline constexpr std::string_view kOrdinals[] = {"the first ", "the second ", "the third ",
                                                 "the fourth ", "the fifth "};

}  // namespace msg::explain
