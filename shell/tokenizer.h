// Splits a command line into tokens, by the rule of engine/command_text.h.
//
// The dispatcher walks a line through a TokenList, which finds each token in
// place; `tokenize` lists them all at once for tools that want them side by
// side (tests, benchmarks, companion programs).
#pragma once

#include <string_view>
#include <vector>

#include "language/token_list.h"

// The tokens of `line`, as views into it.
std::vector<std::string_view> tokenize(std::string_view line);

// Diagnostic print: "TokenList: " and a line break, then each token on a line.
void displayTokenList(TokenList tokens);
