// The UTF-8 byte-order mark (EF BB BF) that some editors put at the very
// start of a text file. A script is read as if it were not there; anywhere
// else it is an ordinary part of the text.
#pragma once

#include <string_view>

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `text` without a byte-order mark at its very start.
constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}
