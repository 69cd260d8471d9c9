// Interrupting a running statement (Ctrl-C at a terminal).
//
// The SIGINT handler, installed only for terminal sessions, sets
// `interruptRequested`; loops that can run long poll it and unwind with
// StatementInterrupted, which the shell turns into a fresh prompt. It lives
// at the bottom of the layers because even printing a huge relation polls.
#pragma once

#include <csignal>
#include <cstddef>

// Thrown when the user interrupts a running statement (Ctrl-C at a terminal).
struct StatementInterrupted {};

// Set from the SIGINT handler when interrupts are enabled (terminal sessions).
extern volatile std::sig_atomic_t interruptRequested;

// Long-running loops call this often; it throws StatementInterrupted once an
// interrupt has been requested, and clears the request.
inline void pollInterrupt() {
    if (interruptRequested != 0) {
        interruptRequested = 0;
        throw StatementInterrupted{};
    }
}

// Loops whose steps are cheap poll once every this many steps: often enough
// for an interrupt to take effect at once, rarely enough to cost nothing.
inline constexpr std::size_t kPollEvery = std::size_t{1} << 14;

// For a loop counting `step` up from 0: polls on every kPollEvery-th step.
inline void pollInterruptAt(std::size_t step) {
    if ((step & (kPollEvery - 1)) == 0) {
        pollInterrupt();
    }
}

// For a loop that works a range at a time: calls `slice(begin, end)` on
// consecutive slices of [0, count), each of at most kPollEvery steps, and
// polls before each.
template <class Slice>
void forEachSlice(std::size_t count, Slice&& slice) {
    for (std::size_t begin = 0; begin < count; begin += kPollEvery) {
        pollInterrupt();
        slice(begin, count - begin < kPollEvery ? count : begin + kPollEvery);
    }
}
