// Tokenizer; see tokenizer.h.
#include "shell/tokenizer.h"

#include <algorithm>

#include "store/messages.h"
#include "store/output.h"

std::vector<std::string_view> tokenize(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t n = line.size();
    // A token and the white space after it take at least two bytes, so one
    // allocation holds every token of a command line of ordinary length.
    tokens.reserve(std::min<std::size_t>(n / 2 + 1, 64));
    std::size_t i = 0;
    while (i < n) {
        while (i < n && isWhiteSpace(line[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        std::size_t start = i;
        i = tokenEnd(line, start);
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

void displayTokenList(TokenList tokens) {
    Output& o = out();
    o.line(msg::kTokenListHeader);
    for (std::string_view token : tokens) {
        o.line(token);
    }
}
