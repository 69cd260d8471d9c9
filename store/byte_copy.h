// Copying a few bytes without a call to memcpy.
//
// Most copies the program makes are of a cell, a word or a number: a few
// bytes. A call to memcpy for each costs more than the copy, and in the
// WebAssembly build far more (a call into the C library's byte loop, or the
// runtime's bulk copy). copyBytes moves up to kShortCopy bytes with two
// fixed-size loads and stores that overlap in the middle, which compilers
// turn into plain instructions, reading and writing only the n bytes; longer
// copies go to memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
