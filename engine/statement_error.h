// How a statement ends early.
//
// Code that finds an error prints the message where it finds it and then
// calls one of the functions below, which unwind to the shell. Only the shell
// (dispatcher.cpp) decides what follows: a fatal error ends the run when input
// is a script or a pipe, and abandons just that line at a terminal; a refused
// statement always just ends its line. Nothing below the shell ends the
// process, so every part can be driven in-process by tests and the fuzzer.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

// Thrown for an error after which the line must not take effect.
struct StatementAbandoned {
    bool fatal;  // one of the language's fatal errors (as opposed to a refused statement)
};

// Thrown when the user interrupts a running statement (Ctrl-C at a terminal).
struct StatementInterrupted {};

// Thrown to end the run with `status` (EXIT, or a fatal error outside a terminal).
struct SessionEnd {
    int status;
};

// Prints `message` and a line break, then abandons the statement as fatal.
[[noreturn]] void failFatal(std::string_view message);
// Abandons the statement as fatal; its message has been printed already.
[[noreturn]] void failFatalPrinted();
// Prints `message` and a line break, then ends the statement without effect.
[[noreturn]] void refuse(std::string_view message);
// Ends the statement without effect; its message has been printed already.
[[noreturn]] void refusePrinted();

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
