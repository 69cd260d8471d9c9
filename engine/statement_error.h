// How a statement ends early.
//
// Code that finds an error prints the message where it finds it and then
// calls one of the functions below, which unwind to the shell. Only the shell
// (dispatcher.cpp) decides what follows: a fatal error ends the run when input
// is a script or a pipe, and abandons just that line at a terminal; a refused
// statement always just ends its line. Nothing below the shell ends the
// process, so every part can be driven in-process by tests and the fuzzer.
#pragma once

#include <cstddef>
#include <string_view>

#include "store/interrupt.h"

// Thrown for an error after which the line must not take effect.
struct StatementAbandoned {
    bool fatal;  // one of the language's fatal errors (as opposed to a refused statement)
};

// Thrown to end the run with `status` (EXIT, or a fatal error outside a terminal).
struct SessionEnd {
    int status;
};

// Thrown when a statement passes one of the work limits a test has set
// (DBEngine::setTestWorkLimits); the program itself sets none.
struct WorkLimitReached {};

// Prints `message` and a line break, then abandons the statement as fatal.
// `message` is one of msg::kFatalMessages.
[[noreturn]] void failFatal(std::string_view message);
// Abandons the statement as fatal; its message has been printed already.
[[noreturn]] void failFatalPrinted();
// Prints `message` and a line break, then ends the statement without effect.
[[noreturn]] void refuse(std::string_view message);
// Ends the statement without effect; its message has been printed already.
[[noreturn]] void refusePrinted();
