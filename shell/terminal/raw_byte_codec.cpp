// The raw-byte codec; see raw_byte_codec.h.
#include "shell/terminal/raw_byte_codec.h"

#include <climits>
#include <cwchar>

namespace {

// Raw byte b is kRawByteBase + b. Bytes below 0x80 decode in every locale
// the program meets, but the whole range is kept so that no byte is lost
// in one that does not.
constexpr wchar_t kRawByteBase = 0xDC00;

}  // namespace

bool isRawByte(wchar_t c) {
    return c >= kRawByteBase && c <= kRawByteBase + 0xFF;
}

void decodeAvailable(std::string& pending, std::wstring& to, bool atEnd) {
    std::size_t at = 0;
    while (at < pending.size()) {
        std::mbstate_t shift{};
        wchar_t wide = 0;
        std::size_t used = std::mbrtowc(&wide, pending.data() + at, pending.size() - at, &shift);
        if (used == static_cast<std::size_t>(-2) && !atEnd) {
            break;
        }
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            to.push_back(
                static_cast<wchar_t>(kRawByteBase + static_cast<unsigned char>(pending[at])));
            ++at;
            continue;
        }
        to.push_back(wide);
        at += used == 0 ? 1 : used;  // 0: the NUL character, one byte
    }
    pending.erase(0, at);
}

std::wstring decodeBytes(std::string_view bytes) {
    std::string pending(bytes);
    std::wstring wide;
    decodeAvailable(pending, wide, true);
    return wide;
}

std::string encodeWide(std::wstring_view wide) {
    std::string bytes;
    char buffer[MB_LEN_MAX];
    for (wchar_t c : wide) {
        if (isRawByte(c)) {
            bytes.push_back(static_cast<char>(c - kRawByteBase));
            continue;
        }
        std::mbstate_t shift{};
        std::size_t n = std::wcrtomb(buffer, c, &shift);
        if (n != static_cast<std::size_t>(-1)) {
            bytes.append(buffer, n);
        }
    }
    return bytes;
}
