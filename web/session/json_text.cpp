// JSON text; see json_text.h.
#include "web/session/json_text.h"

#include <algorithm>

void JsonText::grow(std::size_t bytes) {
    constexpr std::size_t kFirstRoom = 256;
    // A full 256-byte string asked for 10 more grows to 512, not 266, so small values seldom
    // reallocate; pointers from an earlier room() may dangle afterwards.
    out_.resize(std::max({size_ + bytes, out_.size() * 2, kFirstRoom}));
}

// Leaves the closing quote to the caller, so valueWithNumber can put its number inside the same
// string.
char* JsonText::quoted(char* at, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    *at++ = '"';
    const char* plain = text.data();  // the bytes not yet copied
    const char* end = plain + text.size();
    for (const char* p = plain; p < end; ++p) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // byte.
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        copyBytes(at, plain, static_cast<std::size_t>(p - plain));
        at += p - plain;
        plain = p + 1;
        *at++ = '\\';
        switch (c) {
            case '"':
            case '\\':
                *at++ = static_cast<char>(c);
                break;
            case '\n':
                *at++ = 'n';
                break;
            case '\t':
                *at++ = 't';
                break;
            // What is left is below 0x20, so two hex digits suffice: 0x1f ends in 001f.
            default:
                *at++ = 'u';
                *at++ = '0';
                *at++ = '0';
                *at++ = kHex[c >> 4];
                *at++ = kHex[c & 0xf];
        }
    }
    copyBytes(at, plain, static_cast<std::size_t>(end - plain));
    return at + (end - plain);
}

void JsonText::value(std::string_view text) {
    char* start = separate(quotedRoom(text) + 1);
    char* at = quoted(start, text);
    *at++ = '"';
    // separate() has already counted any comma and returned the place after it.
    size_ += static_cast<std::size_t>(at - start);
}

void JsonText::valueWithNumber(std::string_view head, int number) {
    // Fits the longest 32-bit int, -2147483648.
    constexpr std::size_t kDigits = 11;
    char* start = separate(quotedRoom(head) + kDigits + 3);
    char* at = quoted(start, head);
    *at++ = '(';
    at = std::to_chars(at, at + kDigits, number).ptr;
    *at++ = ')';
    *at++ = '"';
    size_ += static_cast<std::size_t>(at - start);
}
