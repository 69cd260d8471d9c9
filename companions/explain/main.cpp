// dbms-explain: explains statements of the dbms language.
//
//   dbms-explain [--db SCRIPT] [--algebra course|spec] [--sql] [STATEMENT...]
//
// Statements come from the arguments, or else from standard input, one per
// line. Each runs in this program's own engine exactly as the shell would run
// it (the same dispatcher, handlers and evaluators, with the sample relations
// of a new session), while an Explanation watches the evaluation. The program
// prints every statement, then, for those that evaluate an expression or
// change tuples, the tree of the evaluation and the notes. What the shell
// would print for the statement itself is not shown, except the message that
// ended a refused or fatal statement.
//
// Exit status: what the shell's would be for the same run (0, or 1 once a
// statement was fatal — the run stops there — or a SAVE or OPEN failed, the
// --db script's own included), 1 also when memory ran out during the --db
// replay or standard input cannot be read, 2 on a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "companions/explain/messages.h"
#include "companions/options.h"
#include "engine/line_reader.h"
#include "language/algebra_command.h"
#include "shell/explain/explain_session.h"
#include "shell/quiet_replay.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/version.h"

namespace m = msg::explain;

namespace {

constexpr int kUsageError = 2;

void usageError(const std::string& text) {
    std::string line = msg::fill(m::kProgram, text) + "\n";
    std::fputs(line.c_str(), stderr);
}

// Says on standard error how the replay of the --db script went, as far as
// the shell would have said it; false when the statements cannot run after
// it (a fatal line or an EXIT ended the run, memory ran out).
bool acceptReplay(const LineOutcome& replayed) {
    if (replayed.endsRun || replayed.end == LineEnd::OutOfMemory) {
        std::string where = placeText(replayed.place);
        if (!where.empty()) {
            usageError(msg::fill(m::kScriptEnded, where, replayed.place.line));
        }
        if (replayed.end == LineEnd::SessionEnded && replayed.status == 0) {
            usageError(std::string(m::kScriptExit));
        } else if (replayed.end == LineEnd::Fatal) {
            usageError(msg::fill(m::kScriptFatal, replayed.message));
        } else {
            usageError(replayed.message.empty() ? std::string(msg::kOutOfMemory)
                                                : replayed.message);
        }
        return false;
    }
    if (replayed.fileFailure) {
        // The shell goes on past it, and its run ends with status 1.
        std::string where = placeText(replayed.fileFailure->place);
        usageError((where.empty() ? where : where + ": ") + replayed.fileFailure->message);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{std::string(m::kDescription), "dbms-explain"};
    std::string script;
    std::vector<std::string> statements;
    app.add_option("--db", script, std::string(m::kDbOption))->option_text("SCRIPT");
    app.add_option("statement", statements, std::string(m::kStatementsOption));
    std::string algebra;
    app.add_option("--algebra", algebra, std::string(m::kAlgebraOption))
        ->option_text("course|spec")
        ->check(CLI::IsMember(
            {std::string(grammar::course::kCourseWord), std::string(grammar::course::kOwnWord)}));
    bool sql = false;
    app.add_flag("--sql", sql, std::string(m::kSqlOption));
    const std::string version = msg::fill(m::kProgramVersion, kDbmsVersion);
    startCompanion(app, version);
    if (std::optional<int> ended =
            readOptions(app, argc, argv, version, m::kSeeHelp, usageError, [] {})) {
        return *ended;
    }

    bool colour = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    ExplainSession session(colour);
    session.showSql(sql);
    if (!algebra.empty()) {
        session.engine().setAlgebra(*algebraWord(algebra));
    }
    if (!script.empty()) {
        // SCRIPT names the script as OPEN does; SCRIPT.txt is accepted too.
        ScriptName named = nameScript(script);
        if (named != ScriptName::Usable) {
            usageError(named == ScriptName::Blank ? std::string(m::kScriptNameBlank)
                                                  : msg::fill(m::kCannotRead, script));
            return kUsageError;
        }
        LineOutcome replayed = session.replay(script);
        if (!acceptReplay(replayed)) {
            out().flush();
            return replayed.end == LineEnd::OutOfMemory ? 1 : session.status();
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
        for (;;) {
            std::string_view line;
            LineReader::Status status = LineReader::Status::End;
            try {
                status = input.next(line);
            } catch (const std::bad_alloc&) {
                // A line too long to hold is dropped, as the shell drops it.
                out().line(msg::kOutOfMemory);
                continue;
            }
            if (status == LineReader::Status::Error) {
                out().flush();
                reportOnStandardError(m::kReadError, input.error());
                return 1;
            }
            if (status != LineReader::Status::Line || !session.explain(line)) {
                break;
            }
        }
    }
    out().flush();
    return session.status();
}
