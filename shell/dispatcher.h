// The line dispatcher.
//
// `par_line` insists on a final ";" token and routes a line on its first
// token to a command handler, or to the query assignment when the second
// token is "<-". `parse` is the shell's entry for one line: it runs the line
// through the line runner (line_runner.h), which logs it in the engine's
// command log, tokenizes it, hands it to `par_line` and settles how it ends
// under the engine's run settings. OPEN re-enters `parse` once per replayed
// line.
#pragma once

#include <string_view>

#include "engine/db_engine.h"
#include "language/token_list.h"

// The exit status of a run that ends with `status` (end of input, EXIT).
// Under EndRun a run in which a SAVE or OPEN reported its failure ends with
// 1, so a script driving the program sees it; at a terminal the person saw
// the message and the status stays.
int runStatus(int status, const DBEngine& engine);

// Runs one line (runLine) and turns the endings that concern its caller
// back into exceptions: SessionEnd when the run ends with it (EXIT, a fatal
// error under EndRun), StatementInterrupted and WorkLimitReached. Inside a
// replay those unwind as runLine lets them through; every other ending has
// been settled and printed.
void parse(std::string_view line, DBEngine& engine);

// Whether `par_line` routes `tokens` to the query assignment: the first
// token is no command word and the second is "<-" (the final ";" is tested
// when the line runs).
bool routesToQuery(TokenList tokens);

// Routes one token list. A list without its final ";" is refused with
// "ERROR! missing semicolon "; a line that is neither a command nor a query
// is fatal ("Not a valid command or query.").
void par_line(TokenList tokens, DBEngine& engine);
