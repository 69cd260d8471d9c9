// Dispatcher; see dispatcher.h.
#include "shell/dispatcher.h"

#include <iterator>

#include "engine/statement_error.h"
#include "language/algebra_command.h"
#include "language/commands.h"
#include "language/expression.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

// The handler gets the tokens after the command word, since par_line passes tokens.rest().
struct Route {
    grammar::Command command;
    Handler handler;
};

// The handler of each command of the grammar (store/grammar.h), in the order
// of its table. A line is routed by its first token, which must equal a
// command word exactly (SAVE's leftOutOfScripts reads lines by the same test).
constexpr Route kRoutes[] = {
    {grammar::Command::Insert, insertCMD}, {grammar::Command::Create, createCMD},
    {grammar::Command::Delete, deleteCMD}, {grammar::Command::Update, updateCMD},
    {grammar::Command::Show, showCMD},     {grammar::Command::Exit, exitCMD},
    {grammar::Command::Open, openCMD},     {grammar::Command::Save, saveCMD},
    {grammar::Command::Close, closeCMD},
};

// par_line uses a command's position in grammar::kCommands as an index into kRoutes, so the two
// tables must run in step. The sizes are compared first, which keeps the loop inside both arrays.
constexpr bool routesFollowTheGrammar() {
    if (std::size(kRoutes) != std::size(grammar::kCommands)) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
        if (kRoutes[i].command != grammar::kCommands[i].command) {
            return false;
        }
    }
    return true;
}
static_assert(routesFollowTheGrammar(), "one route for each command, in the grammar's order");

}  // namespace

// Has to give the same answer as the order of tests in par_line: a command word in front wins even
// when "<-" follows it.
bool routesToQuery(TokenList tokens) {
    return grammar::commandNamed(tokens.front()) == nullptr && tokens.at(1) == grammar::kAssign;
}

void par_line(TokenList tokens, DBEngine& engine) {
    Output& o = out();
    // The lines below read tokens.front() without another test, so they rely on refuse not coming
    // back here.
    if (tokens.empty() || tokens.back() != ";") {
        refuse(msg::kMissingSemicolon);
    }
    std::string_view word = tokens.front();
    if (const grammar::CommandWords* command = grammar::commandNamed(word)) {
        o.put('\n');
        o.line(msg::kPassingArguments);
        o.lineOf(msg::kCommandEcho, word);
        // Subtracting the table's start from the entry's address gives the entry's index, and
        // kRoutes has the matching handler at that index.
        kRoutes[command - grammar::kCommands].handler(tokens.rest(), engine);
        return;
    }
    // Tested before the algebra and SQL forms, so a second token "<-" settles the route whatever
    // algebra is in force. Here, as in the two branches below, the whole list is handed on, first
    // token included.
    if (tokens.at(1) == grammar::kAssign) {
        o.line(msg::kPassingQuery);
        query(tokens, engine);
        return;
    }
    if (algebraStatementHere(tokens, engine)) {
        algebraCMD(tokens, engine);
        return;
    }
    if (sqlStatementHere(tokens, engine)) {
        sqlCMD(tokens, engine);
        return;
    }
    failFatal(msg::kNotACommand);
}
