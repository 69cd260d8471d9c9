// Tokenizer; see tokenizer.h.
#include "shell/tokenizer.h"

#include "store/messages.h"
#include "store/output.h"

// Collects what a TokenList yields, so both split a line alike. The views stay good only as long
// as the text behind `line`.
std::vector<std::string_view> tokenize(std::string_view line) {
    std::vector<std::string_view> tokens;
    for (std::string_view token : TokenList(line)) {
        tokens.push_back(token);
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
