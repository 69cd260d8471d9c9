// The line dispatcher.
//
// `par_line` insists on a final ";" token and routes a line on its first
// token to a command handler, or to the query assignment when the second
// token is "<-" (the words are the grammar's, store/grammar.h). The line
// runner (line_runner.h) hands it each line, after logging and tokenizing it,
// and settles how the line ends.
#pragma once

#include "engine/db_engine.h"
#include "language/token_list.h"

// Whether `par_line` routes `tokens` to the query assignment: the first
// token is no command word and the second is "<-" (the final ";" is tested
// when the line runs).
bool routesToQuery(TokenList tokens);

// Routes one token list. A list without its final ";" is refused with
// "ERROR! missing semicolon "; a line that is neither a command nor a query
// is fatal ("Not a valid command or query.").
void par_line(TokenList tokens, DBEngine& engine);
