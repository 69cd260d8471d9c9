// The statement that switches the algebra; see algebra_command.h.
#include "language/algebra_command.h"

#include "language/course_algebra.h"
#include "language/course_texts.h"
#include "store/grammar.h"
#include "store/output.h"

std::optional<Algebra> algebraWord(std::string_view word) {
    if (word == grammar::course::kCourseWord) {
        return Algebra::Course;
    }
    if (word == grammar::course::kOwnWord) {
        return Algebra::Own;
    }
    return std::nullopt;
}

// Exactly three tokens pass: `.algebra course ;` does, while a fourth token after the ";" makes
// hasAtLeast(4) true and the line is not this statement.
bool isAlgebraStatement(TokenList tokens) {
    return tokens.front() == grammar::course::kAlgebraCommand && algebraWord(tokens.at(1)) &&
           tokens.at(2) == ";" && !tokens.hasAtLeast(4);
}

bool algebraStatementHere(TokenList tokens, const DBEngine& engine) {
    if (!isAlgebraStatement(tokens)) {
        return false;
    }
    const auto& replaying = engine.scriptsReplaying();
    // Only the last entry of scriptsReplaying() counts, and the empty() test must come first
    // because back() needs an entry.
    return engine.courseAlgebra() || (!replaying.empty() && replaying.back().lineNumber == 1);
}

TokenList algebraCMD(TokenList tokens, DBEngine& engine) {
    // Dereferenced without a test, so callers must have had the tokens accepted by
    // isAlgebraStatement first.
    Algebra wanted = *algebraWord(tokens.at(1));
    if (wanted == engine.settings().algebra) {
        // Already in force: nothing is set or printed. The command word and the algebra's name are
        // dropped, leaving the ";".
        return tokens.rest().rest();
    }
    engine.setAlgebra(wanted);
    const auto& replaying = engine.scriptsReplaying();
    // A first line that switches to Algebra::Own takes the other branch, so its message names no
    // script.
    if (wanted == Algebra::Course && !replaying.empty() && replaying.back().lineNumber == 1) {
        out().lineOf(msg::course::kScriptSwitched, replaying.back().file);
    } else {
        announceAlgebra(engine);
    }
    return tokens.rest().rest();
}

void announceAlgebra(const DBEngine& engine) {
    out().line(engine.courseAlgebra() ? msg::course::kCourseInForce : msg::course::kOwnInForce);
}

bool sqlStatementHere(TokenList tokens, const DBEngine& engine) {
    return engine.courseAlgebra() && tokens.front() == grammar::course::kSqlCommand;
}

TokenList sqlCMD(TokenList tokens, DBEngine& engine) {
    out().line(course::sql(tokens.rest(), engine));
    return TokenList();
}
