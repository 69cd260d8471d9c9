// A relation laid out as a grid, one tuple a line, for a person at a terminal.
//
// The other layout of a relation, for `.mode table` at a terminal (the
// language's own is Relation::display, a block per attribute). The grid has a
// title line (the relation's name and its tuple count), a header of the
// attribute names and their types, then one line per tuple, every cell padded
// to its column's width (INTEGER attributes to the right, text to the left)
// between "|" separators; an empty cell is blank between its separators.
// Widths count characters, not bytes, and a byte that moves the cursor (a
// tab, any control byte) is shown as a blank. A line wider than `width`
// characters is cut to the width, its last character replaced by ">" (width
// 0: no line is cut).
//
//   Food (3 tuples)
//   +-----------+-----------------+-------------+
//   | Breakfast | Lunch           | Dinner      |
//   | VARCHAR(20) ...
//
// Printed through out(), on a line of its own (after a line break when the
// output before it did not end one); interruptible between tuples.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/relation.h"

void displayGrid(const Relation& relation, std::size_t width);

// How many characters `text` takes on a terminal: one per character of
// UTF-8 (bytes that continue a character take none).
std::size_t displayWidth(std::string_view text);
