// The small pieces of text that notes and explanations are written with:
// a token in backquotes, tokens joined by blanks, names joined by commas, a
// word in lower or upper case.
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

// `text` with its ASCII letters in lower or upper case (never through the
// locale: every other byte stays as it is).
inline std::string lowered(std::string_view text) {
    std::string low(text);
    for (char& c : low) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return low;
}

inline std::string uppered(std::string_view text) {
    std::string up(text);
    for (char& c : up) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return up;
}

}  // namespace wording
