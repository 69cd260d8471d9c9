// The notes on a statement: which of its tokens did not do what they seem to.
//
// `findNotes` reads a finished Explanation (explanation.h) and says, for each
// token that deserves it, why: a name that names nothing (with the closest
// names there are), a form that ended empty, tokens left unread, a condition
// or a list that does not do what it seems to. It is a pure function of the
// explanation; the same explanation always gives the same notes, in the
// order of their columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/explain/explanation.h"

struct Note {
    std::size_t column;  // byte offset of the token in the statement
    std::string text;
};

std::vector<Note> findNotes(const Explanation& explanation);

// Edit distance between `a` and `b` (insertions, deletions and
// substitutions of one byte each), letter case ignored.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidates closest to `name`, at most three, in the candidates' order,
// when any is close enough to be a likely slip: names that differ in case
// alone, or by one edit in a name of 3 or 4 bytes, or by a third of the
// name's length (at least 2) in a longer one. `name` itself is never offered.
std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string>& candidates);
