// JSON text; see json_text.h.
#include "web/session/json_text.h"

// Copies runs of ordinary bytes with one append each, breaking a run only at a byte that needs
// escaping.
void JsonText::value(std::string_view text) {
    separate();
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t plain = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since bytes from 0x80 up could otherwise compare as negative and be escaped.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out_.append(text.data() + plain, i - plain);
        plain = i + 1;
        out_ += '\\';
        switch (c) {
            case '"':
            case '\\':
                out_ += static_cast<char>(c);
                break;
            case '\n':
                out_ += 'n';
                break;
            case '\t':
                out_ += 't';
                break;
            default:
                out_ += "u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xf];
        }
    }
    // The run after the last escape, or the whole text if nothing was escaped.
    out_.append(text.data() + plain, text.size() - plain);
    out_ += '"';
}
