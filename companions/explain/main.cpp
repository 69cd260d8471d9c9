// dbms-explain: explains statements of the dbms language.
//
//   dbms-explain [--db SCRIPT] [STATEMENT...]
//
// Statements come from the arguments, or else from standard input, one per
// line. Each runs in this program's own engine exactly as the shell would run
// it (the same dispatcher, handlers and evaluators, with the sample relations
// of a new session), while an Explainer watches the evaluation. The program
// prints every statement, then, for those that evaluate an expression or
// change tuples, the tree of the evaluation and the notes. What the shell
// would print for the statement itself is not shown, except the message that
// ended a refused or fatal statement.
//
// Exit status: 0 when every statement ran, 1 when one was fatal (the run stops
// there, as the shell's would), 2 on a usage error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "companions/explain/explain_session.h"
#include "engine/command_text.h"
#include "engine/line_reader.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/version.h"

namespace m = msg::explain;

namespace {

constexpr int kUsageError = 2;

void usageError(const std::string& text) {
    std::string line = std::string(m::kProgram) + text + "\n";
    std::fputs(line.c_str(), stderr);
}

bool readableFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    out().setBrokenHandler([] { std::_Exit(1); });

    CLI::App app{std::string(m::kDescription), "dbms-explain"};
    std::string script;
    std::vector<std::string> statements;
    app.add_option("--db", script, std::string(m::kDbOption))->option_text("SCRIPT");
    app.add_option("statement", statements, std::string(m::kStatementsOption));
    const std::string version = std::string(m::kProgramVersion) + std::string(kDbmsVersion);
    app.set_version_flag("--version", version);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out().write(app.help());
        out().flush();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out().line(version);
        out().flush();
        return 0;
    } catch (const CLI::ParseError& error) {
        usageError(std::string(error.what()) + std::string(m::kSeeHelp));
        return kUsageError;
    }

    bool colour = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    ExplainSession session(colour);
    if (!script.empty()) {
        // SCRIPT names the script as OPEN does; SCRIPT.txt is accepted too.
        if (script.ends_with(".txt") && !readableFile(script + ".txt")) {
            script.resize(script.size() - 4);
        }
        if (std::any_of(script.begin(), script.end(), isWhiteSpace)) {
            usageError(std::string(m::kScriptNameBlank));
            return kUsageError;
        }
        if (!readableFile(script + ".txt")) {
            usageError(std::string(m::kCannotRead) + script + ".txt");
            return kUsageError;
        }
        std::string message;
        if (!session.replay(script, message)) {
            usageError(std::string(m::kScriptFatal) + message);
            out().flush();
            return session.status();
        }
    }

    if (!statements.empty()) {
        for (const std::string& statement : statements) {
            if (!session.explain(statement)) {
                break;
            }
        }
    } else {
        LineReader input(STDIN_FILENO);
        std::string_view line;
        while (input.next(line) == LineReader::Status::Line) {
            if (!session.explain(line)) {
                break;
            }
        }
    }
    out().flush();
    return session.status();
}
