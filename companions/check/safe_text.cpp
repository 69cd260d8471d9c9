// Safe texts; see safe_text.h.
#include "companions/check/safe_text.h"

namespace {

// Two separate filters copy a text and write what they reject through one escape helper, which
// turns byte 0x1B into \x1B. utf8Text goes by character: a length of 0 from characterAt means that
// one byte is escaped and the next is tried as a new start. terminalText goes by single bytes and
// does not check UTF-8.
void escaped(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
std::size_t characterAt(std::string_view text) {
    // `text` must not be empty, as byte 0 is read without a check.
    auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a character cut off at the end is rejected before byte 1 is
    // read.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string utf8Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = characterAt(text);
        if (length == 0) {
            escaped(out, static_cast<unsigned char>(text.front()));
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string terminalText(std::string_view text, bool lines) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // `lines` spares only the line break; a tab still becomes \x09.
        if ((byte < 0x20 && !(lines && c == '\n')) || byte == 0x7F) {
            escaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}
