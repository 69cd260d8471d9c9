// The small pieces of text that notes and explanations are written with:
// a token in backquotes, tokens joined by blanks, names joined by commas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "language/token_list.h"

namespace wording {

// `token`, in backquotes.
inline std::string quoted(std::string_view token) {
    std::string text = "`";
    text += token;
    text += '`';
    return text;
}

// The tokens with a blank between each two.
template <class Tokens>
std::string joined(const Tokens& tokens) {
    std::string text;
    for (std::string_view token : tokens) {
        if (!text.empty()) {
            text += ' ';
        }
        text += token;
    }
    return text;
}

// "a, b, c".
inline std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += ", ";
        }
        text += name;
    }
    return text;
}

}  // namespace wording
