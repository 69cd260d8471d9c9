// Copying and comparing a few bytes without a call to memcpy or memcmp.
//
// Most copies and comparisons the program makes are of a cell, a word or a
// number: a few bytes. A call to memcpy or memcmp for each costs more than
// the work, and in the WebAssembly build far more (a call into the C
// library's byte loop, or the runtime's bulk copy). These move or compare
// up to kShortCopy bytes with two fixed-size loads from each end that
// overlap in the middle, which compilers turn into plain instructions,
// touching only the n bytes; longer texts go to memcpy and memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::size_t kShortCopy = 16;

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a Word from
// each end (the two overlap in the middle).
template <typename Word>
inline void copyBothEnds(char* to, const char* from, std::size_t n) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes (n <= kShortCopy) from `from` to `to`, which do not overlap.
// With n == 0 nothing is read, so `from` may be null.
inline void copyShortBytes(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
        copyBothEnds<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copyBothEnds<std::uint32_t>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Copies n bytes from `from` to `to`, which do not overlap; `from` may be
// null when n == 0.
inline void copyBytes(char* to, const char* from, std::size_t n) {
    if (n <= kShortCopy) {
        copyShortBytes(to, from, n);
    } else {
        std::memcpy(to, from, n);
    }
}

// Compares n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a Word from
// each end: every byte is in one of the two (in both where they overlap),
// so the bytes are the same exactly when both pairs of Words are.
template <typename Word>
inline bool sameBothEnds(const char* a, const char* b, std::size_t n) {
    Word aHead;
    Word aTail;
    Word bHead;
    Word bTail;
    std::memcpy(&aHead, a, sizeof aHead);
    std::memcpy(&aTail, a + n - sizeof aTail, sizeof aTail);
    std::memcpy(&bHead, b, sizeof bHead);
    std::memcpy(&bTail, b + n - sizeof bTail, sizeof bTail);
    return ((aHead ^ bHead) | (aTail ^ bTail)) == 0;
}

// Whether two texts hold the same bytes.
inline bool sameText(std::string_view a, std::string_view b) {
    std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    if (n > kShortCopy) {
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
    if (n >= 8) {
        return sameBothEnds<std::uint64_t>(a.data(), b.data(), n);
    }
    if (n >= 4) {
        return sameBothEnds<std::uint32_t>(a.data(), b.data(), n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}
