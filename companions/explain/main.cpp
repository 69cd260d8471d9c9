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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "companions/explain/explainer.h"
#include "engine/db_engine.h"
#include "engine/line_reader.h"
#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "shell/sample_catalogue.h"
#include "shell/tokenizer.h"
#include "store/messages.h"
#include "store/output.h"

namespace m = msg::explain;

namespace {

constexpr int kUsageError = 2;

// The last line of what a statement printed: the message that ended it,
// since a statement that ends early prints its message last.
std::string_view lastLine(std::string_view text) {
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::size_t start = text.rfind('\n');
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

void usageError(const std::string& text) {
    std::string line = std::string(m::kProgram) + text + "\n";
    std::fputs(line.c_str(), stderr);
}

// The tokens of `line` as the dispatcher takes them; `storage` keeps them.
TokenList tokensOf(std::string_view line, std::vector<std::string_view>& storage) {
    storage = tokenize(line);
    return TokenList(storage);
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

class Session {
  public:
    explicit Session(bool colour) : colour_(colour) {
        Output& o = out();
        o.flush();
        o.discard(true);
        loadSampleCatalogue(engine_);
        o.flush();
        o.discard(false);
    }

    // Replays `script`.txt as a typed OPEN would, with its output
    // discarded. False, with `status` set, when the replay ended the run.
    bool replay(const std::string& script) {
        Output& o = out();
        std::string captured;
        o.flush();
        o.captureInto(&captured);
        std::string line = "OPEN " + script + " ;";
        std::vector<std::string_view> storage;
        bool ended = false;
        try {
            par_line(tokensOf(line, storage), engine_);
        } catch (const SessionEnd& end) {
            ended = end.status != 0;
        } catch (const StatementAbandoned& abandoned) {
            ended = abandoned.fatal;
        }
        o.flush();
        o.captureInto(nullptr);
        if (ended) {
            usageError(std::string(m::kScriptFatal) + std::string(lastLine(captured)));
            status_ = 1;
        }
        return !ended;
    }

    // Runs and explains one statement. False when the run ends with it (a
    // fatal statement, or EXIT).
    bool explain(std::string_view line) {
        Output& o = out();
        o.line(line);
        std::string captured;
        o.flush();
        o.captureInto(&captured);
        std::string_view stored = engine_.storeCommands(line);
        std::vector<std::string_view> storage;
        TokenList list = tokensOf(stored, storage);
        Explainer explainer(stored, list, engine_);
        explainer.noteChangeTarget(engine_);
        Explainer::Outcome outcome = Explainer::Outcome::Done;
        bool goOn = true;
        try {
            // Lines that OPEN replays are not this statement's; they run unobserved.
            std::optional<ObservedEvaluation> watching;
            if (list.front() != "OPEN") {
                watching.emplace(explainer);
            }
            par_line(list, engine_);
        } catch (const StatementAbandoned& abandoned) {
            outcome = abandoned.fatal ? Explainer::Outcome::Fatal : Explainer::Outcome::Refused;
        } catch (const SessionEnd& end) {
            if (end.status != 0) {
                outcome = Explainer::Outcome::Fatal;
            }
            goOn = false;
        } catch (const std::bad_alloc&) {
            o.line(msg::kOutOfMemory);
            outcome = Explainer::Outcome::Refused;
        }
        o.flush();
        o.captureInto(nullptr);
        if (outcome == Explainer::Outcome::Fatal) {
            status_ = 1;
            goOn = false;
        }
        explainer.render(o, outcome, lastLine(captured), colour_);
        return goOn;
    }

    int status() const { return status_; }

  private:
    DBEngine engine_;
    bool colour_;
    int status_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    out().setBrokenHandler([] { std::_Exit(1); });

    CLI::App app{std::string(m::kDescription), "dbms-explain"};
    std::string script;
    std::vector<std::string> statements;
    app.add_option("--db", script, std::string(m::kDbOption))->option_text("SCRIPT");
    app.add_option("statement", statements, std::string(m::kStatementsOption));
    app.set_version_flag("--version", std::string(m::kVersion));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out().write(app.help());
        out().flush();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out().line(m::kVersion);
        out().flush();
        return 0;
    } catch (const CLI::ParseError& error) {
        usageError(std::string(error.what()) + std::string(m::kSeeHelp));
        return kUsageError;
    }

    bool colour = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    Session session(colour);
    if (!script.empty()) {
        // SCRIPT names the script as OPEN does; SCRIPT.txt is accepted too.
        if (script.ends_with(".txt") && !readableFile(script + ".txt")) {
            script.resize(script.size() - 4);
        }
        if (script.find_first_of(" \t\n\v\f\r") != std::string::npos) {
            usageError(std::string(m::kScriptNameBlank));
            return kUsageError;
        }
        if (!readableFile(script + ".txt")) {
            usageError(std::string(m::kCannotRead) + script + ".txt");
            return kUsageError;
        }
        if (!session.replay(script)) {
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
