// The texts of dbms-check's reading of keys and submissions and of its
// grading feedback that name lines, limits and names; the rest of its texts
// stand with the other messages.
#pragma once

#include <string_view>

namespace msg::check {

// Reading the key and the submissions.
inline constexpr std::string_view kNotAFile = "not a regular file";
inline constexpr std::string_view kKeyTooLong = "too large to be a key (over 4 MiB)";
inline constexpr std::string_view kKeyTooLarge = " must be at most ";
inline constexpr std::string_view kSearchNotWhole = "search must be a whole number of databases";
inline constexpr std::string_view kKeyOneOf = " must be one of ";
inline constexpr std::string_view kKeyUnprintable = "a key with control characters";
inline constexpr std::string_view kUnknownTopKeyHead =
    " is not a key of this file: before the exercises stand ";
inline constexpr std::string_view kUnknownExerciseKeyHead = " is not a key of an exercise: ";

}  // namespace msg::check

namespace msg::check {

// Lines, as the feedback names them.
inline constexpr std::string_view kLineWord = "line ";
inline constexpr std::string_view kLineCapital = "Line ";
inline constexpr std::string_view kLinesWord = "lines ";

// The submission as a whole: kPlanHead, then each line passed over or that is
// no statement, "line N: " and the line, then why.
inline constexpr std::string_view kPlanHead =
    "The submission ran as the shell would run it, on the grader's own copy of each "
    "exercise's database:\n";
inline constexpr std::string_view kPassedKeyRelation = " was passed over: ";
inline constexpr std::string_view kPassedKeyRelationTail =
    " is a relation of the exercise's database, which a submission does not change";
// "lines 1-102", kPassedKeyRelations, the names, kPassedKeyRelationsTail.
inline constexpr std::string_view kPassedKeyRelations =
    " were passed over: they change relations of the exercise's database (";
inline constexpr std::string_view kPassedKeyRelationsTail =
    "), which a submission does not change";
inline constexpr std::string_view kPassedWrites = " was passed over: a submission writes no file";
inline constexpr std::string_view kPassedOpens =
    " was passed over: a submission opens no script; it runs on the exercise's own database";
inline constexpr std::string_view kNoStatementOfTheLanguage =
    " is no statement of this language: a statement begins with a command word (CREATE TABLE, "
    "INSERT INTO, UPDATE, DELETE FROM, SHOW, SAVE, OPEN, CLOSE, EXIT) or is a query, "
    "name <- expression ;";
inline constexpr std::string_view kNoFinalSemicolonHere =
    " is no statement: it does not end with a blank and `;`, so it did not run";
// "line N", kExitEnds, then kExitEndsHead, the count and kExitEndsOne or
// kExitEndsMany when lines follow it, then ".".
inline constexpr std::string_view kExitEnds =
    ": EXIT ends the submission there, as it ends a run of the shell";
inline constexpr std::string_view kExitEndsHead = "; the ";
inline constexpr std::string_view kExitEndsOne = " line after it did not run";
inline constexpr std::string_view kExitEndsMany = " lines after it did not run";

// An answer.
inline constexpr std::string_view kYourStatementHead = "Your statement (line ";
inline constexpr std::string_view kYourStatementTail = "): ";
inline constexpr std::string_view kReadsWhatHead = "It reads what line ";
inline constexpr std::string_view kReadsWhatTail = " stores: ";
// kMissingStoreHead, the name, kMissingMiddle, the name, kMissingStoreTail.
inline constexpr std::string_view kMissingStoreHead = "No statement of the submission stores ";
inline constexpr std::string_view kMissingMiddle =
    " (an answer is a query that stores the exercise's name: ";
inline constexpr std::string_view kMissingStoreTail = " <- ... ;).\n";
// "Line N", kClosedHead, the name, kClosedMiddle, "line M", kClosedTail.
inline constexpr std::string_view kClosedHead = " stores ";
inline constexpr std::string_view kClosedMiddle = ", but ";
inline constexpr std::string_view kClosedTail =
    " closes it, and no statement after that stores it again.\n";
// "Line N", kLooksLikeIt, then why it is no statement.
inline constexpr std::string_view kLooksLikeIt = " looks like the answer, but it";
// "Line N", kAfterExitHead, the name, kAfterExitMiddle, "line M", kAfterExitTail.
inline constexpr std::string_view kAfterExitHead = " stores ";
inline constexpr std::string_view kAfterExitMiddle = ", but it comes after the EXIT of ";
inline constexpr std::string_view kAfterExitTail =
    ", where the submission ends, as a run of the shell ends there.\n";
// "Line N", kStoredAgainMiddle, the name, kStoredAgainCounted, "line M",
// kStoredAgainShows, the name, kStoredAgainReplace, the name,
// kStoredAgainBefore, "line N", ".".
inline constexpr std::string_view kStoredAgainMiddle = " stores ";
inline constexpr std::string_view kStoredAgainCounted = " again, while the one of ";
inline constexpr std::string_view kStoredAgainShows = " is still there: SHOW ";
inline constexpr std::string_view kStoredAgainReplace =
    " ; shows the older, so that is the answer graded. To replace it, write CLOSE ";
inline constexpr std::string_view kStoredAgainBefore = " ; before ";
// "Line N", kTwoExercisesHead, the exercise, kTwoExercisesMiddle, the name,
// kTwoExercisesTail, the exercise, " <- ... ;).".
inline constexpr std::string_view kTwoExercisesHead =
    "'s result has the attributes of the answer to ";
inline constexpr std::string_view kTwoExercisesMiddle = ": the name ";
inline constexpr std::string_view kTwoExercisesTail =
    " is used for two exercises, and each answer is stored under its own exercise's name (";
// kOtherOrderAccepted, "(a, b)", kOtherOrderAcceptedMiddle, "(b, a)", ".".
inline constexpr std::string_view kOtherOrderAccepted =
    "Its attributes are in another order, which this exercise accepts: ";
inline constexpr std::string_view kOtherOrderAcceptedMiddle = " where the expected result has ";
inline constexpr std::string_view kStoppedGrading =
    " ended its grading process, and was not run again.\n";
// kAnswerBudgetHead, "20 s", kAnswerBudgetTail.
inline constexpr std::string_view kAnswerBudgetHead = "Its statements took more than the ";
inline constexpr std::string_view kAnswerBudgetTail =
    " of processor time an answer may take.\n";
// kSubmissionBudgetHead, "120 s", kSubmissionBudgetTail.
inline constexpr std::string_view kSubmissionBudgetHead =
    "The grading of the submission went over the ";
inline constexpr std::string_view kSubmissionBudgetTail =
    " of processor time a submission may take, so this answer was not graded.\n";

// The key's exercises: the name, kExerciseNamesRelation, the database,
// kExerciseNamesRelationTail.
inline constexpr std::string_view kExerciseNamesRelation = ": the exercise's name is a relation of ";
inline constexpr std::string_view kExerciseNamesRelationTail =
    ", which SHOW would show in place of any answer: give the exercise another name";

}  // namespace msg::check

namespace msg::check {

// Options and the results file.
inline constexpr std::string_view kAnswerLimitOption =
    "processor time the work on one answer may take, its statements and their checking, in "
    "seconds (default 20; 0 for no limit)";
inline constexpr std::string_view kSubmissionLimitOption =
    "processor time the grading of one submission may take, in seconds (default 120; 0 for no "
    "limit)";
// kJsonIsInputHead, the file, kJsonIsInputTail.
inline constexpr std::string_view kJsonIsInputHead = "--json ";
inline constexpr std::string_view kJsonIsInputTail =
    " is one of the files this run reads (the key, a database or a submission), which writing "
    "it would destroy";
// kSaveIsInputHead, the file, kSaveIsInputTail.
inline constexpr std::string_view kSaveIsInputHead = "--save ";
inline constexpr std::string_view kSaveIsInputTail =
    " would write the --db script this run reads, which would destroy it";
inline constexpr std::string_view kCannotWriteOutput = "cannot write standard output: ";
inline constexpr std::string_view kGradingFailed =
    "Its grading failed in the grader itself, so this answer was not graded.\n";
inline constexpr std::string_view kOutOfMemoryHere = "not enough memory";

}  // namespace msg::check

namespace msg::check {

// kJsonIsInputHead, the file, kJsonHoldsOther.
inline constexpr std::string_view kJsonHoldsOther =
    " holds something other than results (its text does not begin with {), and is not "
    "replaced: name a new file or an earlier run's results";

}  // namespace msg::check
