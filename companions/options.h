// How dbms-explain and dbms-check begin, the same way in each: standard
// output, and reading their options (CLI11): --help prints the help on
// standard output, --version the version, and a usage error one line on
// standard error with a hint where to look.
#pragma once

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "store/message_template.h"
#include "store/output.h"

// A reader that closes standard output early makes a write fail instead of
// killing the process, and a write to standard output that fails ends it
// with status 1; `app` answers --version with `version`.
inline void startCompanion(CLI::App& app, const std::string& version) {
    std::signal(SIGPIPE, SIG_IGN);
    out().setBrokenHandler([] { std::_Exit(1); });
    app.set_version_flag("--version", version);
}

// Parses `argv` into `app`, then runs `check` (which may throw a
// CLI::ParseError for what CLI11 cannot see, such as a missing pair of
// arguments). Returns the exit status when the run ends here: 0 after help
// or the version, 2 after a usage error, which `complain` was given filled
// into `seeHelp`; nullopt when the program goes on.
template <class Complain, class Check>
std::optional<int> readOptions(CLI::App& app, int argc, char** argv, const std::string& version,
                               const msg::Template<1>& seeHelp, Complain complain, Check check) {
    try {
        app.parse(argc, argv);
        check();
    } catch (const CLI::CallForHelp&) {
        out().write(app.help());
        out().flush();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out().line(version);
        out().flush();
        return 0;
    } catch (const CLI::ParseError& error) {
        complain(msg::fill(seeHelp, error.what()));
        return 2;
    }
    return std::nullopt;
}
