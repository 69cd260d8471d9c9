// Splits a command line into tokens.
//
// A token is a run of bytes without white space (isWhiteSpace, command_text.h).
// A token that begins with a double quote, when a later double quote stands
// on the line, runs through that quote, blanks included, and on to the next
// white space: "Turkey Sandwich" is one token. Without a later quote it ends
// at white space like any other.
#pragma once

#include <string_view>
#include <vector>

#include "engine/command_text.h"
#include "language/token_list.h"

// The tokens of `line`, as views into it.
std::vector<std::string_view> tokenize(std::string_view line);

// Diagnostic print: "TokenList: " and a line break, then each token on a line.
void displayTokenList(TokenList tokens);
