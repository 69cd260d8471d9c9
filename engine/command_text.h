// The text of a command line as every part of the program reads it: what
// white space is, where a token ends, and which lines a saved script keeps.
//
// The token lists the dispatcher reads lines through (language/token_list.h),
// the condition evaluator's reading of numbers, the line editor and SAVE all
// take white space and tokens from here, so the line SAVE leaves out is
// exactly the line the dispatcher routes to SHOW, SAVE or OPEN.
#pragma once

#include <cstddef>
#include <string_view>

// Blank, tab, line feed, vertical tab, form feed and carriage return, tested
// directly, never through the locale.
inline bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The end of the token that starts at `start` (not white space): the next
// white space, except that a token beginning with a double quote, when a
// later double quote stands on the line, runs through that quote, blanks
// included, and on to the next white space.
std::size_t tokenEnd(std::string_view line, std::size_t start);

// The first token of `line`, after any leading white space; empty when the
// line holds none.
std::string_view firstToken(std::string_view line);

// True for a command-log entry that a saved script leaves out: one whose
// first token is exactly the word of a command the grammar marks so (SAVE,
// SHOW and OPEN; store/grammar.h says why), or a statement of the course
// algebra's shell (`.algebra`, `.sql`: a script of that algebra says so in
// its first line instead, DBEngine::scriptLines). Every other line, CLOSE
// lines included, is written as it stands.
bool leftOutOfScripts(std::string_view line);
