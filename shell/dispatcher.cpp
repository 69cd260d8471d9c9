// Dispatcher; see dispatcher.h.
#include "shell/dispatcher.h"

#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/expression.h"
#include "shell/line_runner.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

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

int runStatus(int status, const DBEngine& engine) {
    if (status == 0 && engine.settings().errorPolicy == ErrorPolicy::EndRun &&
        engine.fileFailureReported()) {
        return 1;
    }
    return status;
}

namespace {

const Route* routeOf(std::string_view word) {
    for (const Route& route : kRoutes) {
        if (route.word == word) {
            return &route;
        }
    }
    return nullptr;
}

}  // namespace

bool routesToQuery(TokenList tokens) {
    return routeOf(tokens.front()) == nullptr && tokens.at(1) == "<-";
}

void par_line(TokenList tokens, DBEngine& engine) {
    Output& o = out();
    if (tokens.empty() || tokens.back() != ";") {
        refuse(msg::kMissingSemicolon);
    }
    std::string_view word = tokens.front();
    if (const Route* route = routeOf(word)) {
        o.put('\n');
        o.line(msg::kPassingArguments);
        o.write(msg::kCommandEcho);
        o.line(word);
        route->handler(tokens.rest(), engine);
        return;
    }
    if (tokens.at(1) == "<-") {
        o.line(msg::kPassingQuery);
        query(tokens, engine);
        return;
    }
    failFatal(msg::kNotACommand);
}

void parse(std::string_view line, DBEngine& engine) {
    if (!engine.scriptsReplaying().empty()) {
        runReplayedLine(line, engine);
        return;
    }
    LineOutcome outcome = runLine(line, engine);
    if (outcome.endsRun) {
        throw SessionEnd{outcome.status};
    }
    if (outcome.end == LineEnd::Interrupted) {
        throw StatementInterrupted{};
    }
    if (outcome.end == LineEnd::WorkLimit) {
        throw WorkLimitReached{};
    }
}
