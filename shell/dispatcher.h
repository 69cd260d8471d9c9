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
ErrorPolicy errorPolicy();

// Logs, tokenizes and dispatches one line. Throws SessionEnd to end the run
// and lets StatementInterrupted through.
void parse(std::string_view line, DBEngine& engine);

void par_line(TokenList tokens, DBEngine& engine);

// Called with each line, typed or replayed, once it has run and stays in the
// command log (not for a line abandoned, interrupted or ending the run).
// nullptr: nobody is told.
using CompletedLineHook = void (*)(std::string_view line, void* context);
void setCompletedLineHook(CompletedLineHook hook, void* context);
