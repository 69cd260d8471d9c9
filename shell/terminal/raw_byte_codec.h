// How a line of bytes travels through the wide-character line editor and
// comes back byte for byte.
//
// libedit edits wide characters, decoded in the locale of LC_CTYPE. A byte
// that starts no character of that locale (a lone byte of a broken UTF-8
// sequence, any byte beyond ASCII in the plain C locale) would be dropped by
// a plain decoder. Here it becomes a code point of its own, a lone surrogate
// (U+DC00 to U+DCFF), which no decoder yields for any input, and encoding
// turns it back into the byte. So for every text, in any locale,
// encodeWide(decodeBytes(text)) == text.
#pragma once

#include <string>
#include <string_view>

// True for the code points that stand for a raw byte.
bool isRawByte(wchar_t c);

// Decodes as many whole characters as `pending` holds, from its start, onto
// the end of `to`, and removes their bytes from `pending`; a byte that starts
// no character becomes a raw byte. With `atEnd` an unfinished character at
// the end is taken as raw bytes too; otherwise its bytes stay in `pending`
// for more to come (bytes read one at a time from a terminal).
void decodeAvailable(std::string& pending, std::wstring& to, bool atEnd);

// The whole of `bytes` as wide characters.
std::wstring decodeBytes(std::string_view bytes);

// The bytes of `wide`: raw bytes as themselves, every other character in the
// locale's encoding (one that it cannot encode is left out).
std::string encodeWide(std::wstring_view wide);
