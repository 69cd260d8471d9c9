// The notes on a statement: which of its tokens did not do what they seem to.
//
// `findNotes` reads a finished Explanation (explanation.h), how the line
// ended (its LineOutcome) and the catalogue after it, and says, for each
// token that deserves it, why: a name that names nothing (with the closest
// names there are), a form that ended empty, tokens left unread, a condition
// or a list that does not do what it seems to, a value that does not fit its
// column, where UPDATE or DELETE stopped reading and what it wanted there, a
// name taken twice, a statement that is none (a missing ";", `help`, a
// command word in the wrong case). A note never advises what would make the
// statement wrong: a form that works on the empty relation an earlier
// failure gave says so instead of judging its condition or its names.
//
// It is a pure function: the same explanation, outcome and catalogue always
// give the same notes, in the order of their columns. The shell prints them
// after a statement at a terminal, dbms-explain under its tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "shell/explain/explanation.h"
#include "shell/line_runner.h"

struct Note {
    std::size_t column;  // byte offset of the token in the statement
    std::string text;
};

// At most kMostNotesFound notes are found; what is found past that costs
// nothing. Of those, the first kMostNotesShown are printed, and then how
// many more there are (render.h).
inline constexpr std::size_t kMostNotesFound = 100;
inline constexpr std::size_t kMostNotesShown = 10;

std::vector<Note> findNotes(const Explanation& explanation, const LineOutcome& outcome,
                            const DBEngine& after);

// Edit distance between `a` and `b` (insertions, deletions and
// substitutions of one byte each), letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidates closest to `name`, at most three, in the candidates' order,
// when any is close enough to be a likely slip: names that differ in case
// alone, or by one edit in a name of 3 or 4 bytes, or by a third of the
// name's length (at least 2) in a longer one. `name` itself is never offered.
std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string>& candidates);
