// The texts of dbms-check: its reports, its grading and its usage texts.
#pragma once

#include <string_view>

#include "store/message_template.h"

// The checker (dbms-check): its reports, its grading and its usage texts.
// A report is built from these pieces around names, counts and tuples; the
// results are named by the labels (kQueryResult...).
namespace msg::check {

// Holds, as compile-time constants, the wording that the checker prints: option help, usage
// errors, comparison reports, key errors and grading feedback. Fixed pieces are string_views;
// pieces with gaps are Templates whose number equals the count of {} in the text, and the notes
// beside many of them give the values in the order of the gaps. Many string_views are parts of
// sentences, so the blanks, colons and newlines at their ends decide whether a joined report reads
// right. Limits and defaults named in the texts are plain words, so when such a number changes
// elsewhere it has to be changed here by hand.
inline constexpr Template<1> kProgramVersion = "dbms-check {}";  // the version
// Adjacent literals are joined with nothing between them, so each \n is what breaks the help into
// lines; the last line ends without one. The exit statuses are a promise to scripts that call the
// program, and must stay in step with what it returns.
inline constexpr std::string_view kDescription =
    "Is a query right? Compares a QUERY with a REFERENCE on a database and, when their\n"
    "results differ, shrinks the database to a small one on which they still differ\n"
    "(1-minimal: without any one of its tuples they agree), printed as a script that\n"
    "OPEN loads, with both results on it. Each is an expression as it stands right of\n"
    "<-, or a whole statement name <- expression ;.\n"
    "  dbms-check grade KEY SUBMISSION...   grades a class against a key instead.\n"
    "Exit status: 0 the same result, 1 different, 2 on a usage error or when a query\n"
    "could not be evaluated.";
// Status 1 means something else here than in kDescription: a submission that could not be read,
// not a wrong answer. A class full of wrong answers still ends with 0.
inline constexpr std::string_view kGradeDescription =
    "Grades submissions against a key: a verdict and points per exercise, a table per\n"
    "submission, and with --json the results in the format grading platforms read.\n"
    "Exit status: 0 when every submission was graded, 1 when one could not be read,\n"
    "2 when the key cannot be used.";
inline constexpr std::string_view kDbOption =
    "replay SCRIPT.txt first, quietly, so that the queries see that database";
// As sets, a tuple held twice on one side and once on the other makes no difference. Without the
// option repeats count, which is the case kNotAsOften reports.
inline constexpr std::string_view kSetOption =
    "compare the results as sets: repeated tuples are ignored";
// Unlike kDescription, the option texts hold no \n. A blank before the closing quote joins the
// pieces; without it two words would run together, here as "nestedfreely".
inline constexpr std::string_view kAlgebraOption =
    "read the queries in the course algebra (sets, joins, intersection, division, nested "
    "freely) or the language's own; a key's algebra holds over it";
inline constexpr std::string_view kSaveOption =
    "write the counterexample to NAME.txt, as SAVE would, for OPEN NAME ;";
inline constexpr std::string_view kQueryOption =
    "an expression as it stands right of <-, a whole statement name <- expression ;, or "
    "statements on lines of their own, the last storing the result";
inline constexpr std::string_view kReferenceOption = "what QUERY is compared with, written alike";
// N is an upper bound: the search ends at the first database that tells the queries apart, and it
// does not start when they already differ on the given one.
inline constexpr std::string_view kSearchOption =
    "when the results agree, try up to N random small databases of the relations read, and "
    "shrink the first that tells them apart";
// Repeatable because RandomDatabases seeds its generator with this number and scales the draws
// itself. The number of tries plays a part too, since next() sizes a database by its place among
// them.
inline constexpr std::string_view kSeedOption =
    "seed of the random databases: the same seed gives the same databases (default 1)";
// Processor time, so time spent waiting does not count. The limit holds for each statement by
// itself: at the default, three statements may take up to 6 seconds together.
inline constexpr std::string_view kTimeLimitOption =
    "processor time each statement may take, in seconds (default 2)";
// Zero switches this limit off, as it does for the two grading budgets below. The statement limit
// has no such reading: kTimeLimitZero refuses 0 for it in a key.
inline constexpr std::string_view kMemoryLimitOption =
    "address space the evaluations may take, in MiB (default 2048; 0 for no limit)";
// Running out of this time is not a failure. The database reached so far still tells the queries
// apart, and the report says kNotMinimal instead of kMinimal.
inline constexpr std::string_view kShrinkLimitOption =
    "time the shrinking of a counterexample may take, in seconds (default 10); past it, the "
    "database is shown as far as it was shrunk";
inline constexpr std::string_view kKeyOption =
    "the key: exercises with their points, databases and accepted answers (TOML)";
// The state at the end counts, not the moment of storing, so a relation that is closed later, or
// stored twice, changes what is graded. kClosedAfter and kStoredAgain explain those cases.
inline constexpr std::string_view kSubmissionsOption =
    "scripts of statements, run as the shell would; the answer to an exercise is what SHOW of "
    "its name shows at the end";
inline constexpr std::string_view kJsonOption =
    "write the results to FILE in the grading platforms' format (score, tests)";
inline constexpr std::string_view kAnswerLimitOption =
    "processor time the work on one answer may take, its statements and their checking, in "
    "seconds (default 20; 0 for no limit)";
// Counted over all answers together. At the defaults, six answers that use their full 20 seconds
// fill the 120, and an answer that gets no time after that is reported with kSubmissionBudget.
inline constexpr std::string_view kSubmissionLimitOption =
    "processor time the grading of one submission may take, in seconds (default 120; 0 for no "
    "limit)";
inline constexpr std::string_view kFeedbackOption =
    "print the feedback on every answer that is not correct under its table";
// Usage errors and notes, on standard error, each filled into kProgram.
inline constexpr Template<1> kProgram = "dbms-check: {}";
// What the options' parser said.
inline constexpr Template<1> kSeeHelp = "{} (see dbms-check --help)";
inline constexpr std::string_view kTwoQueries =
    "give a QUERY and a REFERENCE, or: grade KEY SUBMISSION...";
// The file.
inline constexpr Template<1> kCannotRead = "cannot read {}";
// The form for when a reason is known. It repeats the wording of kCannotRead, so the two should be
// changed together.
inline constexpr Template<2> kCannotReadBecause = "cannot read {}: {}";  // the file, why
inline constexpr Template<1> kCannotWrite = "cannot write {}";
inline constexpr Template<1> kCannotWriteOutput = "cannot write standard output: {}";  // why
inline constexpr std::string_view kOutOfMemoryHere = "not enough memory";
// The file named.
inline constexpr Template<1> kJsonIsInput =
    "--json {} is one of the files this run reads (the key, a database or a submission), which "
    "writing it would destroy";
// Keeps a mistyped FILE from costing somebody a file that is not results. Earlier results are JSON
// and may be replaced, so the same command can be run again.
inline constexpr Template<1> kJsonHoldsOther =
    "--json {} holds something other than results (it is no JSON document), and is not "
    "replaced: name a new file or an earlier run's results";
// The name given to --save gets .txt added, so the clash is not visible in the arguments: --db
// shop.txt with --save shop means the same file twice.
inline constexpr Template<1> kSaveIsInput =
    "--save {} would write the --db script this run reads, which would destroy it";
// Where, and the failure the shell would report and go past.
inline constexpr Template<2> kNoteOn = "note: {}: {}";
// OPEN takes the name as one token, so a script saved as "my shop" could be written but not loaded
// again.
inline constexpr std::string_view kScriptNameBlank =
    "a script name holds no blanks (OPEN could not name it either)";
// The message that ended the script.
inline constexpr Template<1> kScriptFatal = "the script stopped at a fatal line: {}";
inline constexpr std::string_view kScriptExit =
    "the script ends the run at an EXIT line, so no query can run after it";

// The names the queries of the command line and the accepted answers of a
// key store their results under, when given as expressions.
inline constexpr std::string_view kQueryTarget = "query";
// The three target names differ from one another, so results stored side by side do not hide each
// other: of two relations with one name SHOW shows the older, as kStoredAgain tells.
inline constexpr std::string_view kReferenceTarget = "reference";
inline constexpr std::string_view kExpectedTarget = "expected";

// Reports.
inline constexpr std::string_view kQueryResult = "The query's result";
// Where a label is needed both at the start of a line and inside a sentence it comes in two forms,
// because the pieces are plain text with a fixed case. After kOnlyIn, for one, the lower-case form
// reads right.
inline constexpr std::string_view kQueryResultLower = "the query's result";
inline constexpr std::string_view kReferenceResult = "The reference's result";
inline constexpr std::string_view kReferenceResultLower = "the reference's result";
// This label and kExpectedResult speak to the person graded, while the query and reference labels
// speak to somebody who compares two queries directly.
inline constexpr std::string_view kYourAnswer = "Your answer";
inline constexpr std::string_view kYourAnswerLower = "your answer";
inline constexpr std::string_view kExpectedResult = "The expected result";
inline constexpr std::string_view kExpectedResultLower = "the expected result";
inline constexpr std::string_view kTheQuery = "The query";
inline constexpr std::string_view kTheQueryLower = "the query";
inline constexpr std::string_view kTheReferenceLower = "the reference";
inline constexpr std::string_view kYourStatements = "your statements";
// Ends with a blank so that a lower-case label can follow at once: "The explainer's notes on the
// query".
inline constexpr std::string_view kNotesOn = "The explainer's notes on ";
inline constexpr std::string_view kTheReference = "The reference";
// Short subject for texts that leave the subject open, such as kOverTime and kStoppedGrading, when
// the lines before have already named the answer.
inline constexpr std::string_view kIt = "It";
inline constexpr std::string_view kThatStatement = "That statement";
inline constexpr std::string_view kSame = "Same result";
// Has a blank at both ends: after kSame it gives "Same result on this database: ", ready for what
// the result holds.
inline constexpr std::string_view kOnThisDatabase = " on this database: ";
// How many were tried.
inline constexpr Template<1> kAgreeOnRandom =
    "They agree on {} random small databases of the relations they read as well, which is no "
    "proof that they always agree.\n";
// Counterpart of kAgreeOnRandom for a run without a search. Agreement on one database says little:
// conditions > 5 and >= 5 give the same tuples wherever no cell is 5.
inline constexpr std::string_view kNoProof =
    "That they agree on this database is no proof that they always do: --search N tries N "
    "random small databases as well.\n";
inline constexpr std::string_view kDifferentAttributes = "Different attributes";
inline constexpr std::string_view kOtherOrder = "The same attributes in another order";
// This or kInOrderSame goes with kOtherOrder. When the tuples match once the columns are lined up,
// only the attribute list needs changing; when they do not, the content is wrong as well, and
// advice about the order alone would mislead.
inline constexpr std::string_view kInOrderDiffer =
    "Put in the same order, the tuples differ as well.\n";
// The reference's attributes.
inline constexpr Template<1> kInOrderSame =
    "Put in the same order, the tuples are the same: list the attributes as {} (with project, for "
    "instance).\n";
// The number of the database that told them apart.
inline constexpr Template<1> kRandomTellsApart =
    "But random small database number {} tells them apart.\n";
inline constexpr std::string_view kDifferentTuples = "Different tuples";
inline constexpr std::string_view kDifferentResults = "Different results";
// Begins with a colon so that it continues a heading: "Different results: the same on this
// database, but random small database number 7 tells them apart."
inline constexpr Template<1> kSameHere =
    ": the same on this database, but random small database number {} tells them apart.\n";
// A count with kTuple or kTuples comes next, then kMinimal or kNotMinimal: "They still differ on
// this database of 3 tuples, and agree once any one of its tuples is removed:".
inline constexpr std::string_view kStillDiffer = "They still differ on this database of ";
// Claims just what 1-minimal means. Taking away two tuples at once may still leave a difference,
// and a smaller counterexample may exist, so the wording must not become "the smallest database".
inline constexpr std::string_view kMinimal = ", and agree once any one of its tuples is removed:\n";
// Takes the place of kMinimal when the time ran out, since tuples not yet tried may turn out to be
// removable and the stronger claim would be false.
inline constexpr std::string_view kNotMinimal =
    " (shrinking stopped at its time limit, so some of its tuples may not be needed):\n";
// Opens a parenthesis and does not close it; whatever prints the reason after it has to add the
// closing one.
inline constexpr std::string_view kUnwritable = "(It cannot be written as a script as it is: ";
// The relation (with ", " and the attribute), what keeps it from a script.
inline constexpr Template<2> kRelationProblem = "relation {}: {}";
// Two queries can differ without reading a relation, and then the counterexample has no tuples to
// list. This line says so where the report would otherwise show nothing.
inline constexpr std::string_view kNoRelationsRead =
    "(no relation: the results differ without reading any)\n";
// The counting pieces from here on carry their blanks on the sides that touch a name or a number,
// so " has ", "no" and " tuples" join to " has no tuples". Adding or dropping a blank in one shows
// wherever it is used.
inline constexpr std::string_view kHas = " has ";
inline constexpr std::string_view kNo = "no";
inline constexpr std::string_view kTuple = " tuple";
inline constexpr std::string_view kTuples = " tuples";
inline constexpr std::string_view kOf = " of ";
inline constexpr std::string_view kIn = " in ";
inline constexpr std::string_view kNoAttributes = "no attributes";
inline constexpr std::string_view kOnlyIn = "Only in ";
// For a tuple both results hold with different counts, say 2 times in the query's result and once
// in the reference's. It needs repeats to count, so a comparison as sets has no use for it.
inline constexpr std::string_view kNotAsOften = "In both, but not as often:\n";
inline constexpr std::string_view kTimesIn = " times in ";
// Has no blanks of its own, unlike its neighbours: "and 5 more tuples" is this piece, a blank, the
// count and kMoreTuples.
inline constexpr std::string_view kAndMore = "and";
inline constexpr std::string_view kMoreTuple = " more tuple";
inline constexpr std::string_view kMoreTuples = " more tuples";
inline constexpr std::string_view kNotEvaluable = " could not be evaluated:\n";
// The line.
inline constexpr Template<1> kNotAQuery =
    "not a query statement (name <- expression ;): {} (only queries run, and only the last line "
    "may be an expression alone)";
// Who (kTheQuery, kIt, ...), the limit.
inline constexpr Template<2> kOverTime =
    "{} went over the time limit ({} of processor time for a statement).\n";
// Starts with a blank because its subject is put in front, while kOverTime has a gap for the
// subject. The two cannot be built in the same way.
inline constexpr std::string_view kOverMemory = " went over the memory limit.\n";

// The key.
inline constexpr std::string_view kLine = ", line ";
inline constexpr std::string_view kKeyNotText = " must be a text";
inline constexpr std::string_view kKeyNotTexts = " must be a text or a list of texts";
// Follows the name of a key, as the other kKeyNot pieces that start with a blank do. It lets 0
// through; time_limit is held to more by kTimeLimitZero, as no statement can finish in no time.
inline constexpr std::string_view kKeyNotNumber = " must be a number, 0 or more";
inline constexpr std::string_view kKeyNotFlag = " must be true or false";
inline constexpr std::string_view kTimeLimitZero = "time_limit must be more than 0 seconds";
// The operator names are listed by hand, so a change to the accepted operators has to be made here
// as well.
inline constexpr std::string_view kNotAnOperator =
    " is not an operator: name select, project, rename, union, difference, product, join, "
    "intersection or division";
inline constexpr std::string_view kDatabaseNameBlank =
    "a database is named as OPEN names a script: one token, without blanks";
// The name does double duty: it labels the exercise and is what a submission writes left of <-, so
// it has to be something a statement can name.
inline constexpr std::string_view kExerciseNameBlank =
    "an exercise's name is the relation its answer stores: one token, without quotes";
inline constexpr std::string_view kExerciseNoName = "the exercise has no name";
inline constexpr std::string_view kExerciseNoAnswer = ": the exercise has no answers";
// Databases named before the first [[exercise]] serve the exercises that name none, so this error
// needs both places to be empty.
inline constexpr std::string_view kExerciseNoDatabase =
    ": the exercise has no databases, and the key names none before its exercises";
inline constexpr std::string_view kKeyNoExercise = "the key has no [[exercise]]";
inline constexpr std::string_view kExerciseNotTable = "exercise must be a table: [[exercise]]";
// Answers are found by the name they are stored under, so two exercises of one name would be
// answered by the same relation.
inline constexpr std::string_view kExerciseTwice = ": a second exercise of this name";
// The key, the keys that may stand there ("a, b and c").
inline constexpr Template<2> kUnknownTopKey =
    "{} is not a key of this file: before the exercises stand {}";
inline constexpr Template<2> kUnknownExerciseKey = "{} is not a key of an exercise: {}";
// Stands in for the key's own name, because printing that name would send its control characters
// to the terminal.
inline constexpr std::string_view kKeyUnprintable = "a key with control characters";
// The key, the most it may be.
inline constexpr Template<2> kKeyTooLarge = "{} must be at most {}";
// The key, its values ("a", "b").
inline constexpr Template<2> kKeyOneOf = "{} must be one of {}";
inline constexpr std::string_view kSearchNotWhole = "search must be a whole number of databases";
// The 4 MiB here and the 16 MiB in kSubmissionTooLarge are wording only; the checks that enforce
// them have to be kept in step.
inline constexpr std::string_view kKeyTooLong = "too large to be a key (over 4 MiB)";
inline constexpr std::string_view kNotAFile = "not a regular file";
// The exercise, the database.
inline constexpr Template<2> kExerciseNamesRelation =
    "{}: the exercise's name is a relation of {}, which SHOW would show in place of any answer: "
    "give the exercise another name";
// The script.
inline constexpr Template<1> kKeyDatabaseUnusable =
    "the key's database {} cannot be used, and the key not without it";
// The exercise, the answer's number, why.
inline constexpr Template<3> kAnswerUnusable = "{}: accepted answer {}: {}";
// The exercise, the answer's number, the database, then the explanation.
inline constexpr Template<3> kAnswerNotEvaluable =
    "{}: accepted answer {} cannot be evaluated on {}:\n";

// Grading.
inline constexpr std::string_view kSubmissionTooLarge = "too large to be a script (over 16 MiB)";
inline constexpr std::string_view kUnreadable = "cannot be read: ";
// The same characters as kOf, kept apart so that "3 of 5 points" can be reworded without touching
// the counts of tuples.
inline constexpr std::string_view kPointsOf = " of ";
inline constexpr std::string_view kPoints = " points";
inline constexpr std::string_view kVerdictCorrect = "correct";
inline constexpr std::string_view kVerdictDifferent = "different result";
inline constexpr std::string_view kVerdictNotEvaluable = "not evaluable";
inline constexpr std::string_view kVerdictMissing = "missing";
inline constexpr std::string_view kVerdictOverTime = "over the time limit";
inline constexpr std::string_view kVerdictOverMemory = "over the memory limit";
// The result itself may be right: the rule concerns which operators an answer uses, and kMustUse
// or kMustNotUse names the one in question.
inline constexpr std::string_view kVerdictBreaksRule = "breaks an operator rule";
inline constexpr std::string_view kVerdictStopped = "stopped";
inline constexpr std::string_view kCannotEvaluate = "It could not be evaluated:\n";
// The line's number, the line.
inline constexpr Template<2> kYourStatementAt = "Your statement (line {}): {}\n";
inline constexpr Template<2> kReadsWhat = "It reads what line {} stores: {}\n";
// The exercise's name, twice.
inline constexpr Template<2> kMissingStore =
    "No statement of the submission stores {} (an answer is a query that stores the exercise's "
    "name: {} <- ... ;).\n";
// "Line N", the name, "line M".
inline constexpr Template<3> kClosedAfter =
    "{} stores {}, but {} closes it, and no statement after that stores it again.\n";
inline constexpr Template<3> kAfterExit =
    "{} stores {}, but it comes after the EXIT of {}, where the submission ends, as a run of the "
    "shell ends there.\n";
// "Line N", the name, "line M", the name, the name, "line N".
inline constexpr Template<6> kStoredAgain =
    "{} stores {} again, while the one of {} is still there: SHOW {} ; shows the older, so that "
    "is the answer graded. To replace it, write CLOSE {} ; before {}.\n";
// "Line N", the other exercise, the name, the other exercise.
inline constexpr Template<4> kTwoExercises =
    "{}'s result has the attributes of the answer to {}: the name {} is used for two exercises, "
    "and each answer is stored under its own exercise's name ({} <- ... ;).\n";
// The answer's attributes, the expected result's.
inline constexpr Template<2> kOtherOrderAccepted =
    "Its attributes are in another order, which this exercise accepts: {} where the expected "
    "result has {}.\n";
// Who (kIt, kThatStatement).
inline constexpr Template<1> kStoppedGrading =
    "{} ended its grading process, and was not run again.\n";
// The budget ("20 s").
inline constexpr Template<1> kAnswerBudget =
    "Its statements took more than the {} of processor time an answer may take.\n";
// Blames the submission, not the answer as kAnswerBudget does, because the time may have gone to
// other exercises.
inline constexpr Template<1> kSubmissionBudget =
    "The grading of the submission went over the {} of processor time a submission may take, so "
    "this answer was not graded.\n";
// Puts the cause in the grader, so that nobody looks for a mistake in their own statements.
inline constexpr std::string_view kGradingFailed =
    "Its grading failed in the grader itself, so this answer was not graded.\n";

// The submission as a whole: kPlanHead, then a line for each line passed over
// or that is no statement, and for the EXIT that ended it.
inline constexpr std::string_view kPlanHead =
    "The submission ran as the shell would run it, on the grader's own copy of each exercise's "
    "database:\n";
// Filled first, then passed as a value into a larger text. The lower-case form suits the plan
// lines, such as kPassedWrites; the capital one opens a sentence, as in kClosedAfter.
inline constexpr Template<1> kLineNumber = "line {}";
inline constexpr Template<1> kLineNumberCapital = "Line {}";
inline constexpr Template<1> kLineNumbers = "lines {}";  // "2-5, 7"
// "line N", the line, the relation.
inline constexpr Template<3> kPassedKeyRelation =
    "{}: {} was passed over: {} is a relation of the exercise's database, which a submission "
    "does not change";
// "lines N-M", the relations.
inline constexpr Template<2> kPassedKeyRelations =
    "{} were passed over: they change relations of the exercise's database ({}), which a "
    "submission does not change";
// "line N", the line.
inline constexpr Template<2> kPassedWrites = "{}: {} was passed over: a submission writes no file";
// The line is skipped and the run goes on, so an OPEN left over from work in the shell does not
// cost the statements after it.
inline constexpr Template<2> kPassedOpens =
    "{}: {} was passed over: a submission opens no script; it runs on the exercise's own "
    "database";
// Goes into the last gap of kNoStatementLine and kLooksLikeNoStatement, which is why it starts in
// lower case and has no full stop or newline of its own.
inline constexpr std::string_view kWhatAStatementIs =
    "a statement begins with a command word (CREATE TABLE, INSERT INTO, UPDATE, DELETE FROM, "
    "SHOW, SAVE, OPEN, CLOSE, EXIT) or is a query, name <- expression ;";
// "line N", the line, kWhatAStatementIs.
inline constexpr Template<3> kNoStatementLine = "{}: {} is no statement of this language: {}";
// Both the blank and the semicolon are needed: "q1 <- r;" falls under this message, "q1 <- r ;"
// does not.
inline constexpr Template<2> kNoSemicolonLine =
    "{}: {} is no statement: it does not end with a blank and `;`, so it did not run";
// "Line N", kWhatAStatementIs.
inline constexpr Template<2> kLooksLikeNoStatement =
    "{} looks like the answer, but it is no statement of this language: {}\n";
// Ends with a newline, as feedback under an answer does, while kNoSemicolonLine reports the same
// slip as a line of the plan and leaves the newline to the caller.
inline constexpr Template<1> kLooksLikeNoSemicolon =
    "{} looks like the answer, but it is no statement: it does not end with a blank and `;`, so "
    "it did not run\n";
// "line N", and how many lines follow it.
inline constexpr Template<1> kExitEnds =
    "{}: EXIT ends the submission there, as it ends a run of the shell.";
// Three forms keep the grammar right: kExitEnds when nothing follows, this one for a single line,
// and kExitEndsMany with the count in its second gap.
inline constexpr Template<1> kExitEndsOne =
    "{}: EXIT ends the submission there, as it ends a run of the shell; the 1 line after it did "
    "not run.";
inline constexpr Template<2> kExitEndsMany =
    "{}: EXIT ends the submission there, as it ends a run of the shell; the {} lines after it "
    "did not run.";
// The forms.
inline constexpr Template<1> kMustUse = "It does not use {}, which this exercise asks for.\n";
inline constexpr Template<1> kMustNotUse = "It uses {}, which this exercise does not allow.\n";
// A key may accept several answers, and matching one of them is enough. Without a search the claim
// goes no further than the databases tried.
inline constexpr std::string_view kCorrect =
    "Correct: the same result as an accepted answer on every database.\n";
// How many random databases were tried.
inline constexpr Template<1> kCorrectSearched =
    "Correct: the same result as an accepted answer on every database, and on {} random small "
    "databases.\n";
inline constexpr std::string_view kOnDatabase = "On ";
// For grading that ran on past its limit and had to be ended; kStoppedBySignal and
// kStoppedWithStatus are for a process that went down during the work.
inline constexpr std::string_view kSilenced =
    "Its grading did not stop at the time limit, and was ended.\n";
// The signal's number, or the exit status.
inline constexpr Template<1> kStoppedBySignal = "Its grading ended the grading process (signal {})";
// A process ends either by a signal or with an exit status, so one of the two texts fits. Neither
// has a full stop or newline, unlike kSilenced, so the caller adds the ending.
inline constexpr Template<1> kStoppedWithStatus =
    "Its grading ended the grading process (exit status {})";

}  // namespace msg::check
