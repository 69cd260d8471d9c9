// Texts made safe for where they go: JSON, which carries only UTF-8, and a
// terminal, where a control character (an escape sequence) would act
// instead of showing.
//
// A byte that cannot stand as it is, is written as \xHH (a backslash, x and
// its two hexadecimal digits, in capitals): in JSON every byte that is not
// part of a well-formed UTF-8 character; at a terminal every control
// character (but the line break of a text of several lines) and DEL.
#pragma once

#include <string>
#include <string_view>

// `text` as valid UTF-8.
std::string utf8Text(std::string_view text);

// `text` without control characters; line breaks kept when `lines`.
std::string terminalText(std::string_view text, bool lines);
