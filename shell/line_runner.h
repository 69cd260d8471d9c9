// The one way to run a line: exactly as the shell does, with its outcome as a
// value.
//
// `runLine` logs the line in the engine's command log, tokenizes it,
// dispatches it (`par_line`) and settles every way a statement can end,
// under the engine's run settings (engine/run_settings.h). The shell's read
// loop, OPEN (through `parse`), the companion programs and the web page all
// run lines through it, so none of them can disagree with the shell about a
// line, and none learns what happened by reading back what was printed.
//
// What is printed still goes through out() as it always did; the outcome
// says how the line ended:
//
//   Ran           it ran to its end. It may have reported failures and gone
//                 on (a name that names nothing, operands that do not fit, a
//                 syntax error, a script that could not be read): the first
//                 is in `reported`, the first failed SAVE or OPEN also in
//                 `fileFailure`, each with the script line that printed it.
//   Refused       it ended early and changed nothing (a missing final ";",
//                 too few values, a comparison with a text that is no
//                 number); it stays in the command log.
//   Fatal         one of the language's fatal errors. Under EndRun the run
//                 ends with status 1 (`endsRun`) and the line stays logged;
//                 under AbandonLine just the line is abandoned and leaves
//                 the log. A fatal line inside a replay under EndRun ends
//                 the outermost line, which reports it with `place`.
//   SessionEnded  EXIT (status 0), also inside a replayed script, or
//                 standard output could no longer be written (status 1).
//   Interrupted   Ctrl-C stopped it; lines a replay ran before keep their
//                 effects.
//   OutOfMemory   memory ran out; the line (and the replay it ran) changed
//                 nothing more, "Failure to evaluate: not enough memory."
//                 has been printed once, and the session goes on.
//   WorkLimit     it passed a work limit a test set on the engine.
//
// A line cut short (interrupted, out of memory, past a work limit) leaves
// the command log, unless lines it replayed were logged after it.
//
// However it ended, the outcome also says what the statement acted on, as
// far as it got (`acted`, engine/acted_on.h): the relation it named or made,
// the relation SHOW displayed, the script SAVE wrote or OPEN replayed.
//
// Outside a replay (the line a person typed, a companion's statement)
// runLine never throws. Inside a replay (the lines OPEN hands back) it
// returns for lines that ran, were refused or were abandoned at a terminal,
// and lets every other ending through as an exception of its own, which
// unwinds the enclosing OPENs to the outermost runLine; that one turns it
// into the outcome, with the place of the script line where it happened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/acted_on.h"
#include "engine/db_engine.h"

enum class LineEnd { Ran, Refused, Fatal, SessionEnded, Interrupted, OutOfMemory, WorkLimit };

// A line of a replayed script: the script as its OPEN named it (with
// ".txt"), the line's number in it, from 1, and its text. An empty `file`
// means the line run itself, no script line.
struct ScriptPlace {
    std::string file;
    std::size_t lineNumber = 0;
    std::string line;
};

// A failure printed by a statement that then went on, and where.
struct LineReport {
    std::string message;  // as printed, without a line break
    ScriptPlace place;
};

struct LineOutcome {
    LineEnd end = LineEnd::Ran;
    bool endsRun = false;  // the run ends with `status` after this line
    int status = 0;
    bool logged = true;  // the line stayed in the command log
    // What ended the line (all but Ran), as printed: the first line of the
    // message, without a line break. Empty for EXIT and an interruption.
    std::string message;
    ScriptPlace place;                   // where it ended, when that was inside a replayed script
    std::optional<LineReport> reported;  // the first failure it reported and went past
    std::optional<LineReport> fileFailure;  // the first failed SAVE or OPEN among them
    ActedOn acted;                          // what the statement acted on, as its handler said it
};

LineOutcome runLine(std::string_view line, DBEngine& engine);

// The exit status of a run that ends with `status` (end of input, EXIT).
// Under EndRun a run in which a SAVE or OPEN reported its failure ends with
// 1, so a script driving the program sees it; at a terminal the person saw
// the message and the status stays.
int runStatus(int status, const DBEngine& engine);

// Runs one line as runLine does, for callers that want no outcome back:
// OPEN re-enters it once per replayed line, and tests and benchmarks drive
// an engine through it.
//
// Outside a replay, the endings that concern the caller come back as
// exceptions: SessionEnd{status} when the run ends with the line (EXIT, a
// fatal error under EndRun, standard output gone), StatementInterrupted and
// WorkLimitReached. A line that ran, was refused, was abandoned at a
// terminal or ran out of memory returns normally, its message printed.
//
// Inside a replay (a line that OPEN hands on), it returns for a line that
// ran, was refused or was abandoned at a terminal; every other ending passes
// through it as the runner's own exception, which unwinds the enclosing
// OPENs to the outermost runLine, so a caller inside a replay lets
// exceptions through.
void parse(std::string_view line, DBEngine& engine);

// The same for a line of a script being replayed, whose caller (OPEN's
// replay loop, through `parse`) needs no outcome: it returns when the line
// ran, was refused or was abandoned, and lets the other endings through as
// runLine does inside a replay. Only for use while a replay is open.
void runReplayedLine(std::string_view line, DBEngine& engine);
