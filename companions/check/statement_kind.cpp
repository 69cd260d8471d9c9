// The kinds of lines; see statement_kind.h.
#include "companions/check/statement_kind.h"

#include "language/token_list.h"
#include "shell/dispatcher.h"
#include "store/grammar.h"

// Sorts one line into a LineKind from its tokens alone, without running it or looking at a
// database. The first token is looked up among the command words, then the final ";" is checked,
// and only a complete line goes on to be told apart as a query or a particular command. Where a
// relation is involved, its name is copied out of the tokens into the result.
StatementKind kindOf(std::string_view text) {
    StatementKind line;
    TokenList tokens(text);
    const grammar::CommandWords* command = grammar::commandNamed(tokens.front());
    if (tokens.back() != ";") {
        // `x <- a` without its ";" still counts as a statement for its second token, so it becomes
        // NoSemicolon rather than NotAStatement.
        bool statement = command != nullptr || tokens.at(1) == grammar::kAssign;
        line.kind = statement ? LineKind::NoSemicolon : LineKind::NotAStatement;
        return line;
    }
    if (command == nullptr) {
        if (routesToQuery(tokens)) {
            line.kind = LineKind::Query;
            line.name = std::string(tokens.front());
        }
        // A line that does not route to a query leaves with the default kind, NotAStatement, and
        // an empty name.
        return line;
    }
    switch (command->command) {
        case grammar::Command::Close:
            line.kind = LineKind::Close;
            line.name = std::string(tokens.at(1));
            break;
        case grammar::Command::Create:
            line.kind = LineKind::Create;
            line.name = std::string(tokens.at(2));
            break;
        case grammar::Command::Insert:
            line.kind = LineKind::Change;
            line.name = std::string(tokens.at(2));
            break;
        case grammar::Command::Update:
            line.kind = LineKind::Change;
            line.name = std::string(tokens.at(1));
            break;
        case grammar::Command::Delete:
            line.kind = LineKind::Change;
            // The name is the third token in `DELETE FROM t ;` and the second in `DELETE t ;`.
            line.name = std::string(tokens.at(1) == grammar::kFrom ? tokens.at(2) : tokens.at(1));
            break;
        case grammar::Command::Show:
            line.kind = LineKind::Show;
            break;
        case grammar::Command::Save:
            line.kind = LineKind::Save;
            break;
        case grammar::Command::Open:
            line.kind = LineKind::Open;
            break;
        case grammar::Command::Exit:
            line.kind = LineKind::Exit;
            break;
    }
    return line;
}
