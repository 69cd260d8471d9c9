// The command line: --help, --version, and the usage for anything else.
#include "shell/command_line.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>

#include "engine/script_file.h"
#include "engine/statement_error.h"
#include "language/algebra_command.h"
#include "shell/installed_places.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/version.h"

namespace {

constexpr int kUsageError = 2;

std::string usage() {
    InstalledPlaces places = installedPlaces();
    return msg::fill(msg::kUsage, places.docs, places.examples);
}

// Prints `text` and a line break on standard output: 0, or 1 when it failed
// (the failure is reported on standard error by the writer; a closed pipe
// quietly).
int print(std::string_view text) {
    int status = 0;
    out().setBrokenHandler([] { throw SessionEnd{1}; });
    try {
        out().line(text);
        out().flush();
    } catch (const SessionEnd& end) {
        status = end.status;
    }
    out().setBrokenHandler(nullptr);
    return status;
}

}  // namespace

std::optional<Algebra> sessionAlgebra(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--algebra";
    std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 3 && first == kOption) {
        return algebraWord(argv[2]);
    }
    if (argc == 2 && first.starts_with(kOption) && first.size() > kOption.size() &&
        first[kOption.size()] == '=') {
        return algebraWord(first.substr(kOption.size() + 1));
    }
    return std::nullopt;
}

int answerCommandLine(int argc, const char* const* argv) {
    // A reader that closes the pipe early makes the write fail instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::string_view first = argv[1];
    if (argc == 2 && first == "--help") {
        return print(usage());
    }
    if (argc == 2 && first == "--version") {
        return print(msg::fill(msg::kVersion, kDbmsVersion));
    }
    std::string_view unexpected = first == "--help" || first == "--version" ? argv[2] : first;
    if (first == "--algebra" || first.starts_with("--algebra=")) {
        // The word after it, or what follows it.
        unexpected = first != "--algebra" ? first : argc > 2 ? argv[argc > 3 ? 3 : 2] : first;
    }
    std::string text = msg::fill(msg::kUnexpectedArgument, unexpected);
    text.append("\n").append(usage()).append("\n");
    (void)scriptfile::writeAll(STDERR_FILENO, text);
    return kUsageError;
}
