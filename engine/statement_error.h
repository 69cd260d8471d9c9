// How a statement ends early.
//
// Code that finds an error prints the message where it finds it and then
// calls one of the functions below, which unwind to the shell carrying the
// message. Only the shell (the line runner) decides what follows: a fatal
// error ends the run when input is a script or a pipe, and abandons just that
// line at a terminal; a refused statement always just ends its line. Nothing
// below the shell ends the process, so every part can be driven in-process
// by tests, the fuzzer and the companion programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "store/interrupt.h"
#include "store/message_template.h"
#include "store/output.h"

// Thrown for an error after which the line must not take effect.
struct StatementAbandoned {
    bool fatal;           // one of the language's fatal errors (as opposed to a refused statement)
    std::string message;  // the message that ended it, as printed (its first line, no line break)
};

// Thrown to end the run with `status` (EXIT, or standard output gone).
struct SessionEnd {
    int status;
};

// Thrown when a statement passes one of the work limits a test has set
// (DBEngine::setTestWorkLimits); the program itself sets none.
struct WorkLimitReached {};

// Prints `message` and a line break, then abandons the statement as fatal.
// `message` is one of msg::kFatalMessages.
[[noreturn]] void failFatal(std::string_view message);
// Abandons the statement as fatal; `message` has been printed already.
[[noreturn]] void failFatalPrinted(std::string message);
// Prints `message` and a line break, then ends the statement without effect.
[[noreturn]] void refuse(std::string_view message);
// Ends the statement without effect; `message` has been printed already.
[[noreturn]] void refusePrinted(std::string message);
// Prints `message` with its holes filled and a line break, then ends the
// statement without effect.
template <std::size_t Holes, typename... Values>
[[noreturn]] void refuseWith(const msg::Template<Holes>& message, const Values&... values) {
    out().lineOf(message, values...);
    refusePrinted(msg::fill(message, values...));
}
