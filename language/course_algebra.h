// The course algebra: its expressions read (course_syntax.h), checked
// against the catalogue and evaluated as sets.
//
// `expression` and `query` (expression.h) hand their tokens here when the
// course algebra is in force (DBEngine::courseAlgebra), so a query, SHOW of
// an expression and INSERT ... VALUES FROM RELATION all read it; nothing
// else evaluates it.
//
// What it means:
// - Sets: every result holds each tuple once, in the order in which the
//   tuples first occur (a product and a join: left tuples outermost).
// - A name alone is a copy of the relation. select keeps the tuples for
//   which its condition holds; project the named attributes, in the list's
//   order; rename gives the attributes new names (all in order, or
//   `new <- old` pairs) and may give the relation a new name that qualifies
//   its attributes (`rename s2 student`, then `s2.sid`).
// - + - & need operands with the same attribute names in the same order;
//   * keeps both operands' attributes (a name may then stand twice: qualify
//   it, as in `student.sid`); join matches the attributes of the same name
//   and keeps them once (with none shared it is the product); join with a
//   condition is the selection of the product; r / s holds the tuples over
//   r's attributes not in s that occur in r with every tuple of s.
// - Conditions compare attributes and values: quoted texts, and integers
//   written plainly. Integers (INTEGER attributes, integers, texts that read
//   as one beside them) compare by value, texts byte by byte; an integer and
//   a text cannot be compared. `not` binds tightest, then `and`, then `or`.
// - A result that would name two attributes alike names them by where they
//   came from (`student.sid`, `enrolled.sid`) when it is stored or shown.
//
// Every error refuses the statement with a message and a caret
// (course_error.h) before any tuple is read, except a cell of an INTEGER
// attribute that reads as no integer where an ordering compares it.
#pragma once

#include <string>

#include "engine/db_engine.h"
#include "language/expression.h"
#include "language/token_list.h"

namespace course {

// The expression at the start of `tokens` (which end with the final ";"),
// evaluated on the engine's catalogue. Nothing is reported to an observer
// about a name alone beyond its evaluation.
ExpressionResult evaluate(TokenList tokens, DBEngine& engine);

// The SQL of the expression at the start of `tokens`, as one SELECT
// statement ending with ";" (no line break), checked against the catalogue
// as `evaluate` checks it: the same errors refuse it.
std::string sql(TokenList tokens, const DBEngine& engine);

}  // namespace course
