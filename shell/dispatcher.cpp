// Dispatcher and error policy; see dispatcher.h.
#include "shell/dispatcher.h"

#include <new>

#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/expression.h"
#include "shell/tokenizer.h"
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

// Tried in this order; the first command word that matches wins.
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

void parse(std::string_view line, DBEngine& engine) {
    std::size_t entry = engine.commandLog().size();
    std::string_view stored = engine.storeCommands(line);
    if (lineObserver != nullptr && !lineObserver(stored, lineObserverContext)) {
        tellCompleted(stored);  // it stays in the log
        return;
    }
    std::vector<std::string_view> tokens = tokenize(stored);
    try {
        par_line(TokenList(tokens), engine);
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
        if (entry + 1 == engine.commandLog().size()) {
            engine.removeCommand(entry);
        }
        throw;
    } catch (const std::bad_alloc&) {
        out().line(msg::kOutOfMemory);
    }
}
