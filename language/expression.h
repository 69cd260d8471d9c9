// Query assignment and the expression evaluator.
//
// `expression` recognises one form at the start of its token list, a token at
// a time: "select" ( condition ) operand, "project" ( names ) operand,
// "rename" ( names ) operand, name op operand with op one of + - *, or
// "(" name op operand, where an operand is a relation name or a further
// parenthesised operation. Whatever follows the recognised form is ignored,
// and a form that is not recognised yields the empty relation "TEMP" without
// a message. Operands are copies: no expression changes the catalogue.
//
// `query` evaluates target "<-" expression ";" and appends the result to the
// catalogue under the target name (a second relation of that name if one
// exists already).
//
// Errors end the statement through statement_error.h: "project" or "rename"
// not followed by "(" is fatal, as is a renaming with the wrong number of
// names; a list that runs out before its ")" and nesting deeper than
// kMaxNesting are refused. Nothing is stored when a statement ends early.
#pragma once

#include "engine/db_engine.h"
#include "language/token_list.h"
#include "store/relation.h"

// Parenthesised operations may nest this deep. Each level costs a few stack
// frames, and every level of a product copies the attributes of those below
// it, so the bound keeps both the stack and the time of one line in check
// while leaving far more room than any query written by hand needs. A process
// started with a small stack gets fewer levels (stack_room.h).
inline constexpr int kMaxNesting = 1000;

struct ExpressionResult {
    TokenList tokensLeft;  // the tokens after the recognised form (no caller reads them)
    Relation relation;
};

ExpressionResult expression(TokenList tokens, DBEngine& engine);

TokenList query(TokenList tokens, DBEngine& engine);
