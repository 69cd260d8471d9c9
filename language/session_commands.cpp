// SHOW, SAVE, OPEN, CLOSE and EXIT; see commands.h.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/byte_order_mark.h"
#include "engine/line_reader.h"
#include "engine/script_file.h"
#include "engine/stack_room.h"
#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/expression.h"
#include "shell/line_runner.h"
#include "store/grid_display.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// Keeps a script open and marked as being replayed for one OPEN.
class Replay {
  public:
    Replay(int fd, std::string path, std::string file, DBEngine& engine)
        : fd_(fd), replaying_(engine.scriptsReplaying()) {
        try {
            replaying_.push_back(ReplayedScript{std::move(path), std::move(file), 0, {}});
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    ~Replay() {
        replaying_.pop_back();
        ::close(fd_);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The next line of the script, `line`, is about to run.
    void nextLine(std::string_view line) {
        ReplayedScript& script = replaying_.back();
        ++script.lineNumber;
        script.line = line;
    }

  private:
    int fd_;
    std::vector<ReplayedScript>& replaying_;
};

// Prints a SAVE or OPEN failure and a line break, and notes it on the run.
// Allocates nothing: SAVE reports here when memory ran out.
template <std::size_t Holes, typename... Values>
void reportFailure(DBEngine& engine, const msg::Template<Holes>& message, const Values&... values) {
    engine.noteFileFailure();
    out().reportLineOf(message, values...);
}

// Prints `relation` in the layout the run asks for.
void show(const Relation& relation, const DBEngine& engine) {
    const RunSettings& settings = engine.settings();
    if (settings.atTerminal && settings.showLayout == ShowLayout::Grid) {
        displayGrid(relation, settings.windowWidth);
    } else {
        relation.display();
    }
}

}  // namespace

TokenList showCMD(TokenList t, DBEngine& engine) {
    // In the course algebra a name may begin a longer expression.
    const Relation* named = engine.findRelation(t.front());
    if (named != nullptr && (!engine.courseAlgebra() || t.at(1) == ";")) {
        engine.actsOn(ActedOn::Statement::Show, t.front());
        show(*named, engine);
        return t.rest();
    }
    engine.actsOn(ActedOn::Statement::Show);
    ExpressionResult result = expression(t, engine);
    show(result.relation, engine);
    return t;
}

TokenList saveCMD(TokenList t, DBEngine& engine) {
    if (t.hasAtLeast(3)) {
        out().reportLine(msg::kSyntaxError);
    }
    engine.actsOn(ActedOn::Statement::Save);
    if (ActedOn* acted = engine.actedOn()) {
        acted->scriptName = t.front();
    }
    bool saved = false;
    try {
        saved = engine.save(std::string(t.front()));
        if (saved) {
            engine.noteWritten(std::string(t.front()) + std::string(msg::kScriptExtension));
        }
    } catch (const std::bad_alloc&) {
        // Too little memory to gather the script: nothing was written, and
        // that is what the person needs to hear. (Or too little to note the
        // script it wrote, which is then in place all the same.)
    }
    if (!saved) {
        reportFailure(engine, msg::kSaveFailed, t.front(), msg::kScriptExtension);
    }
    return t.rest();
}

TokenList closeCMD(TokenList t, DBEngine& engine) {
    if (t.hasAtLeast(4)) {
        out().reportLine(msg::kSyntaxError);
    }
    engine.actsOn(ActedOn::Statement::Close, t.front());
    engine.deleteRelation(t.front());
    return t.rest();
}

TokenList openCMD(TokenList t, DBEngine& engine) {
    if (t.hasAtLeast(3)) {
        out().reportLine(msg::kSyntaxError);
    }
    // nullptr for an OPEN that a script replays: the outermost OPEN tells.
    ActedOn* acted = engine.actedOn();
    if (acted != nullptr) {
        acted->statement = ActedOn::Statement::Open;
        acted->scriptName = t.front();
    }
    std::string file = std::string(t.front()) + std::string(msg::kScriptExtension);
    // A name holding a NUL byte names no file (the system would read only the
    // part before it).
    int error = 0;
    int fd = file.find('\0') == std::string::npos ? scriptfile::openToRead(file, error) : -1;
    if (fd < 0) {
        reportFailure(engine, msg::kOpenFailed, file);
        return t;
    }
    char resolved[PATH_MAX];
    std::string canonical = ::realpath(file.c_str(), resolved) != nullptr ? resolved : file;
    for (const ReplayedScript& open : engine.scriptsReplaying()) {
        if (open.path == canonical) {
            ::close(fd);
            reportFailure(engine, msg::kOpenCycle, file);
            return t;
        }
    }
    if (engine.scriptsReplaying().size() >= static_cast<std::size_t>(kMaxScriptNesting) ||
        stackNearlyFull()) {
        ::close(fd);
        reportFailure(engine, msg::kOpenTooDeep, file);
        return t;
    }
    if (acted != nullptr) {
        acted->scriptPath = canonical;
    }
    Replay replay(fd, canonical, file, engine);
    LineReader reader(fd);
    std::string_view line;
    bool first = true;
    for (;;) {
        LineReader::Status status = reader.next(line);
        if (status == LineReader::Status::Line) {
            if (first) {
                line = withoutByteOrderMark(line);
                first = false;
            }
            // Ctrl-C stops the replay here: the lines replayed so far keep
            // their effects and their place in the command log.
            pollInterrupt();
            replay.nextLine(line);
            if (acted != nullptr) {
                ++acted->linesReplayed;
            }
            // The line is copied into the command log before anything else,
            // so the reader's buffer may be reused while it is processed.
            runReplayedLine(line, engine);
        } else if (status == LineReader::Status::Interrupted) {
            pollInterrupt();
        } else {
            if (status == LineReader::Status::Error) {
                reportFailure(engine, msg::kOpenFailed, file);
            } else if (acted != nullptr) {
                acted->replayedToEnd = true;
            }
            break;
        }
    }
    return t;
}

TokenList exitCMD(TokenList /*tokens*/, DBEngine& /*engine*/) {
    throw SessionEnd{0};
}
