// The UTF-8 byte-order mark (EF BB BF), which editors on Windows often write
// at the very start of a text file. A reader of a whole script or submission
// passes over it there, and only there: anywhere else it is three bytes like
// any others.
#pragma once

#include <string_view>

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `firstLine` (the first line of a file) without a byte-order mark at its start.
constexpr std::string_view withoutByteOrderMark(std::string_view firstLine) {
    return firstLine.starts_with(kByteOrderMark) ? firstLine.substr(kByteOrderMark.size())
                                                 : firstLine;
}
