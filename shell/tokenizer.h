// Splits a command line into tokens.
//
// A token is a run of bytes without white space, where white space is exactly
// blank, tab, line feed, vertical tab, form feed and carriage return (tested
// directly, never through the locale). A token that begins with a double
// quote, when a later double quote stands on the line, runs through that
// quote, blanks included, and on to the next white space: "Turkey Sandwich"
// is one token. Without a later quote it ends at white space like any other.
#pragma once

#include <string_view>
#include <vector>

#include "language/token_list.h"

// The tokens of `line`, as views into it.
std::vector<std::string_view> tokenize(std::string_view line);

// Diagnostic print: "TokenList: " and a line break, then each token on a line.
void displayTokenList(TokenList tokens);

inline bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
