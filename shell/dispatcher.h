// The line dispatcher and the policy for errors that end a statement.
//
// `parse` logs a line in the engine's command log, tokenizes it and hands it
// to `par_line`, which insists on a final ";" token and routes the line on its
// first token to a command handler, or to the query assignment when the
// second token is "<-". OPEN re-enters `parse` once per replayed line.
//
// Errors raised below (statement_error.h) are settled here. A refused
// statement just ends its line. A fatal error ends the run with status 1 under
// the EndRun policy (input from a script or a pipe); under AbandonLine (a
// terminal) it abandons that one line, takes it out of the command log again,
// and processing goes on with the next line.
#pragma once

#include <string_view>

#include "engine/db_engine.h"
#include "language/token_list.h"

enum class ErrorPolicy { EndRun, AbandonLine };

void setErrorPolicy(ErrorPolicy policy);

// The exit status of a run that ends with `status` (end of input, EXIT).
// Under EndRun a run in which a SAVE or OPEN reported its failure ends with
// 1, so a script driving the program sees it; at a terminal the person saw
// the message and the status stays.
int runStatus(int status, const DBEngine& engine);

// Logs, tokenizes and dispatches one line. Throws SessionEnd to end the run
// and lets StatementInterrupted through.
void parse(std::string_view line, DBEngine& engine);

void par_line(TokenList tokens, DBEngine& engine);

// Called with every line `parse` receives (typed or replayed), once it is in
// the command log and before it is dispatched; nullptr for none (the default).
// A program that replays scripts quietly uses it to tell which line the
// output that follows belongs to. Returning false leaves the line logged but
// not dispatched, as if it had done nothing.
using LineObserver = bool (*)(std::string_view line, void* context);
void setLineObserver(LineObserver observer, void* context);

// Called with each line, typed or replayed, once it has run and stays in the
// command log (not for a line abandoned, interrupted or ending the run).
// nullptr: nobody is told.
using CompletedLineHook = void (*)(std::string_view line, void* context);
void setCompletedLineHook(CompletedLineHook hook, void* context);
