// The line dispatcher.
//
// `par_line` insists on a final ";" token and routes a line on its first
// token to a command handler, or to the query assignment when the second
// token is "<-" (the words are the grammar's, store/grammar.h). `parse` runs
// one line through the line runner (line_runner.h), which logs it in the
// engine's command log, tokenizes it, hands it to `par_line` and settles how
// it ends under the engine's run settings; it is for callers that want no
// outcome back: OPEN re-enters it once per replayed line, and tests and
// benchmarks drive an engine through it. The read loop and the companion
// programs call runLine itself.
#pragma once

#include <string_view>

#include "engine/db_engine.h"
#include "language/token_list.h"

// The exit status of a run that ends with `status` (end of input, EXIT).
// Under EndRun a run in which a SAVE or OPEN reported its failure ends with
// 1, so a script driving the program sees it; at a terminal the person saw
// the message and the status stays.
int runStatus(int status, const DBEngine& engine);

// Runs one line exactly as the shell does (runLine).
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

// Whether `par_line` routes `tokens` to the query assignment: the first
// token is no command word and the second is "<-" (the final ";" is tested
// when the line runs).
bool routesToQuery(TokenList tokens);

// Routes one token list. A list without its final ";" is refused with
// "ERROR! missing semicolon "; a line that is neither a command nor a query
// is fatal ("Not a valid command or query.").
void par_line(TokenList tokens, DBEngine& engine);
