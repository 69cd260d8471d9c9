// Dispatcher and error policy; see dispatcher.h.
#include "shell/dispatcher.h"

#include <new>
#include <stdexcept>

#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/expression.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

ErrorPolicy policy = ErrorPolicy::EndRun;
LineObserver lineObserver = nullptr;
void* lineObserverContext = nullptr;
CompletedLineHook completedLineHook = nullptr;
void* completedLineContext = nullptr;

void tellCompleted(std::string_view line) {
    if (completedLineHook != nullptr) {
        completedLineHook(line, completedLineContext);
    }
}

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Route {
    std::string_view word;
    Handler handler;
};

// A line is routed by its first token, which must equal a command word
// exactly (SAVE's leftOutOfScripts reads lines by the same test).
constexpr Route kRoutes[] = {
    {"INSERT", insertCMD}, {"CREATE", createCMD}, {"DELETE", deleteCMD},
    {"UPDATE", updateCMD}, {"SHOW", showCMD},     {"EXIT", exitCMD},
    {"OPEN", openCMD},     {"SAVE", saveCMD},     {"CLOSE", closeCMD},
};

}  // namespace

void setErrorPolicy(ErrorPolicy newPolicy) {
    policy = newPolicy;
}

int runStatus(int status, const DBEngine& engine) {
    if (status == 0 && policy == ErrorPolicy::EndRun && engine.fileFailureReported()) {
        return 1;
    }
    return status;
}

void setLineObserver(LineObserver observer, void* context) {
    lineObserver = observer;
    lineObserverContext = context;
}

void setCompletedLineHook(CompletedLineHook hook, void* context) {
    completedLineHook = hook;
    completedLineContext = context;
}

void par_line(TokenList tokens, DBEngine& engine) {
    Output& o = out();
    if (tokens.empty() || tokens.back() != ";") {
        o.line(msg::kMissingSemicolon);
        return;
    }
    std::string_view word = tokens.front();
    for (const Route& route : kRoutes) {
        if (route.word == word) {
            o.put('\n');
            o.line(msg::kPassingArguments);
            o.write(msg::kCommandEcho);
            o.line(word);
            route.handler(tokens.rest(), engine);
            return;
        }
    }
    if (tokens.at(1) == "<-") {
        o.line(msg::kPassingQuery);
        query(tokens, engine);
        return;
    }
    failFatal(msg::kNotACommand);
}

namespace {

// A line cut short (interrupted, out of memory, past a work limit) leaves
// the command log; a line that replayed a script keeps its place, as the
// replayed lines before it keep theirs.
void dropUnfinished(std::size_t entry, DBEngine& engine) {
    if (entry + 1 == engine.commandLog().size()) {
        engine.removeCommand(entry);
    }
}

// Memory ran out: the whole line the shell read is abandoned, with the
// replay it may be running, and the session goes on with the next one. A
// line of a script is caught here while its OPEN still marks the script as
// being replayed; the line that began the replay is caught once every OPEN
// inside it has ended.
void outOfMemory(std::size_t entry, DBEngine& engine) {
    dropUnfinished(entry, engine);
    if (!engine.scriptsReplaying().empty()) {
        throw std::bad_alloc();  // on to the line that began the replay
    }
    out().line(msg::kOutOfMemory);
}

}  // namespace

void parse(std::string_view line, DBEngine& engine) {
    std::size_t entry = engine.commandLog().size();
    std::string_view stored;
    try {
        stored = engine.storeCommands(line);
        if (lineObserver != nullptr && !lineObserver(stored, lineObserverContext)) {
            tellCompleted(stored);  // it stays in the log
            return;
        }
        par_line(TokenList(stored), engine);
        tellCompleted(stored);
    } catch (const StatementAbandoned& abandoned) {
        if (!abandoned.fatal) {
            tellCompleted(stored);
            return;
        }
        if (policy == ErrorPolicy::EndRun) {
            throw SessionEnd{1};
        }
        engine.removeCommand(entry);
    } catch (const StatementInterrupted&) {
        // The statement running is abandoned; a script line's enclosing OPEN
        // keeps the lines it has replayed so far.
        dropUnfinished(entry, engine);
        throw;
    } catch (const WorkLimitReached&) {
        dropUnfinished(entry, engine);
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory(entry, engine);
    } catch (const std::length_error&) {
        outOfMemory(entry, engine);  // a size beyond what any container can hold
    }
}
