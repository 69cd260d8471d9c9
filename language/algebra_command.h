// The statements of the course algebra's shell: `.algebra course ;` or
// `.algebra spec ;`, which switch the algebra (store/grammar.h's
// grammar::course words), and `.sql expression ;`.
//
// A script saved in the course algebra begins with `.algebra course ;`, so
// that OPEN reads the rest of it as it was written. The dispatcher takes the
// line as this statement while the course algebra is in force, and as the
// first line of a script being replayed; anywhere else it stays what the
// language makes of it (no command, no query: the run ends there), so the
// language's own runs read every line as they always did.
#pragma once

#include <optional>
#include <string_view>

#include "engine/db_engine.h"
#include "language/token_list.h"

// The algebra the word names (course, spec), or nullopt.
std::optional<Algebra> algebraWord(std::string_view word);

// True when `tokens` are `.algebra WORD ;` with a word that names an algebra.
bool isAlgebraStatement(TokenList tokens);

// Whether the dispatcher takes `tokens` as that statement now.
bool algebraStatementHere(TokenList tokens, const DBEngine& engine);

// Runs `.algebra WORD ;`: puts the algebra in force and says so when it
// changes (naming the script when its first line asked for the change).
TokenList algebraCMD(TokenList tokens, DBEngine& engine);

// The line that says which algebra is in force.
void announceAlgebra(const DBEngine& engine);

// `.sql expression ;`, a statement of the course algebra only: prints the
// SQL of the expression, checked against the catalogue (course_algebra.h),
// and evaluates nothing. SAVE keeps no such line.
bool sqlStatementHere(TokenList tokens, const DBEngine& engine);
TokenList sqlCMD(TokenList tokens, DBEngine& engine);
