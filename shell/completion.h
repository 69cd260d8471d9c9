// Tab completion at the prompt: which words may stand where the cursor is.
//
// Computed afresh on every call from the live catalogue and the working
// folder; it reads the engine and the folder and changes neither. The line is
// split with the program's own tokenizer, and the whole line counts, the part
// right of the cursor included: the operand of select, project and rename
// stands after its list, so its attributes are offered inside the list.
//
// What is offered where:
// - first word: the command words (two-word ones whole) and relation names;
// - in the course algebra (inCourseExpression), its operators after any
//   operand, its conditions with not, and, or, and rename's relation name;
// - where a relation or an expression may stand: relation names, and select,
//   project and rename where an expression may begin;
// - inside a condition or a list: attribute names (those of the relations
//   named on the line win when any of them match), and after an attribute in
//   a condition the six comparison operators;
// - after OPEN and SAVE: scripts NAME.txt of the folder, offered as NAME, and
//   subfolders (with their "/"), also below a folder named in the word;
// - keywords where the grammar wants them (VALUES FROM, RELATION, SET, WHERE,
//   PRIMARY KEY, INTEGER, VARCHAR( and the second word of the two-word commands).
// Matching is exact, case included, as every lookup of the language is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"

struct Completion {
    std::size_t wordStart = 0;            // byte offset of the word being completed
    std::string prefix;                   // what of it stands before the cursor
    std::vector<std::string> candidates;  // whole words, sorted, without duplicates
};

// Candidates for the word that ends at byte `cursor` of `line`. Script names
// are looked up relative to `folder`.
Completion complete(std::string_view line, std::size_t cursor, const DBEngine& engine,
                    const std::string& folder = ".");

// The longest text that every candidate begins with.
std::string commonPrefix(const std::vector<std::string>& candidates);

// True when a completed word is followed by a blank: every word but one that
// opens more to type ("VARCHAR(", a folder "dir/").
bool wantsBlankAfter(std::string_view candidate);

// The candidates laid out in columns for a terminal `width` characters wide:
// one text of whole lines, each ending with a line feed.
std::string layoutColumns(const std::vector<std::string>& candidates, std::size_t width);
