// Expression evaluation; see expression.h.
#include "language/expression.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/stack_room.h"
#include "engine/statement_error.h"
#include "language/condition.h"
#include "language/course_algebra.h"
#include "language/evaluation_observer.h"
#include "language/parse_records.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// `depth`: the parenthesised operands open around this evaluation.
ExpressionResult evaluate(TokenList t, DBEngine& engine, int depth);

ExpressionResult emptyTemp(TokenList t) {
    return {t, Relation("TEMP")};
}

using Ending = EvaluationObserver::Ending;
using Form = EvaluationObserver::Form;

// The empty "TEMP" relation, reported to an observer with the reason.
ExpressionResult endedEmpty(Ending why, TokenList t, const DBEngine& engine) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->endedEmpty(why, t.front());
    }
    return emptyTemp(t);
}

void reportForm(Form form, std::string_view token, const DBEngine& engine) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->recognised(form, token);
    }
}

void reportList(TokenList list, const DBEngine& engine) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->listRead(list);
    }
}

// The relation of the catalogue that `token` names, or nullptr.
const Relation* namedOperand(std::string_view token, const DBEngine& engine) {
    const Relation* named = engine.findRelation(token);
    if (EvaluationObserver* watcher = engine.evaluationObserver();
        watcher != nullptr && named != nullptr) {
        watcher->operandNamed(token, *named);
    }
    return named;
}

// The nesting level inside one more parenthesised operand; refuses the
// statement beyond kMaxNesting, or sooner when the stack the process was
// given has no room for another level (the message names the levels open).
int enterParenthesis(int depth) {
    if (depth >= kMaxNesting || stackNearlyFull()) {
        refuseWith(msg::kTooDeep, depth);
    }
    return depth + 1;
}

// The operand that closes select, project and the two-operand forms: a
// relation name (a copy of it) or a parenthesised operation.
std::optional<ExpressionResult> operand(TokenList t, DBEngine& engine, int depth) {
    if (const Relation* named = namedOperand(t.front(), engine)) {
        return ExpressionResult{t.rest(), *named};
    }
    if (t.front() == "(") {
        return evaluate(t, engine, depth);
    }
    return std::nullopt;
}

// The tokens between the current "(" (already removed) and the first ")".
TokenList listUntilClose(TokenList& t) {
    TokenList list;
    if (!t.takeUntil(")", list)) {
        refuse(msg::kMissingParenthesis);
    }
    return list;
}

// left op operand, with the current token at the operator.
ExpressionResult twoOperand(Relation left, TokenList t, DBEngine& engine, int depth) {
    std::optional<Form> op = grammar::operatorNamed(t.front());
    if (!op) {
        return endedEmpty(Ending::NoOperator, t, engine);
    }
    reportForm(*op, t.front(), engine);
    t.pop();
    std::optional<ExpressionResult> right = operand(t, engine, depth);
    if (!right) {
        return endedEmpty(Ending::NoOperand, t, engine);
    }
    if (*op == Form::Union) {
        return {right->tokensLeft, engine.setUnion(std::move(left), right->relation)};
    }
    if (*op == Form::Difference) {
        return {right->tokensLeft, engine.setDiff(std::move(left), right->relation)};
    }
    return {right->tokensLeft, engine.crossProduct(left, right->relation)};
}

ExpressionResult selectForm(TokenList t, DBEngine& engine, int depth) {
    if (t.front() != "(") {
        return endedEmpty(Ending::NoOpenParenthesis, t, engine);
    }
    t.pop();
    TokenList cond = listUntilClose(t);
    reportList(cond, engine);
    std::optional<ExpressionResult> from = operand(t, engine, depth);
    if (!from) {
        return endedEmpty(Ending::NoOperand, t, engine);
    }
    return {from->tokensLeft, condition(cond, from->relation, engine.evaluationObserver())};
}

ExpressionResult projectForm(TokenList t, DBEngine& engine, int depth) {
    if (t.front() != "(") {
        failFatal(msg::kProjectionSyntax);
    }
    t.pop();
    TokenList list = listUntilClose(t);
    reportList(list, engine);
    std::vector<std::string> names = list.strings();
    std::optional<ExpressionResult> from = operand(t, engine, depth);
    if (!from) {
        return endedEmpty(Ending::NoOperand, t, engine);
    }
    return {from->tokensLeft, engine.projection(names, from->relation)};
}

ExpressionResult renameForm(TokenList t, DBEngine& engine, int depth) {
    if (t.front() != "(") {
        failFatal(msg::kRenameSyntax);
    }
    t.pop();
    std::vector<std::string> names;
    while (t.front() != ")") {
        if (t.front() == ",") {
            t.pop();
        }
        if (t.empty()) {
            refuse(msg::kMissingParenthesis);
        }
        if (EvaluationObserver* watcher = engine.evaluationObserver()) {
            watcher->nameTaken(t.front());
        }
        names.emplace_back(t.front());
        t.pop();
    }
    t.pop();
    // The renaming works on a copy: the relation read by the query keeps its names.
    if (const Relation* named = namedOperand(t.front(), engine)) {
        Relation copy = *named;
        return {t.rest(), engine.rename(names, copy)};
    }
    if (t.front() == "(") {
        t.pop();
        ExpressionResult inner = evaluate(t, engine, enterParenthesis(depth));
        return {inner.tokensLeft, engine.rename(names, inner.relation)};
    }
    return endedEmpty(Ending::NoOperand, t, engine);
}

ExpressionResult evaluateForm(TokenList t, DBEngine& engine, int depth) {
    std::string_view current = t.front();
    if (std::optional<Form> form = grammar::formWordNamed(current)) {
        reportForm(*form, current, engine);
        if (*form == Form::Select) {
            return selectForm(t.rest(), engine, depth);
        }
        if (*form == Form::Project) {
            return projectForm(t.rest(), engine, depth);
        }
        return renameForm(t.rest(), engine, depth);
    }
    if (const Relation* named = namedOperand(current, engine)) {
        return twoOperand(*named, t.rest(), engine, depth);
    }
    if (current == "(") {
        depth = enterParenthesis(depth);
        t.pop();
        const Relation* named = namedOperand(t.front(), engine);
        if (named == nullptr) {
            // No stand-in: an operand the user did not name ends the form.
            out().report(msg::kNoSuchRelation);
            return endedEmpty(Ending::UnknownAfterParenthesis, t, engine);
        }
        return twoOperand(*named, t.rest(), engine, depth);
    }
    return endedEmpty(Ending::NotAForm, t, engine);
}

// An evaluation reported to an observer, kept out of the path without one.
[[gnu::noinline]] ExpressionResult evaluateObserved(EvaluationObserver& watcher, TokenList t,
                                                    DBEngine& engine, int depth) {
    watcher.entered(t.front());
    ExpressionResult result = evaluateForm(t, engine, depth);
    watcher.left(result.relation, result.tokensLeft);
    return result;
}

ExpressionResult evaluate(TokenList t, DBEngine& engine, int depth) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) [[unlikely]] {
        return evaluateObserved(*watcher, t, engine, depth);
    }
    return evaluateForm(t, engine, depth);
}

}  // namespace

ExpressionResult expression(TokenList tokens, DBEngine& engine) {
    if (engine.courseAlgebra()) {
        return course::evaluate(tokens, engine);
    }
    return evaluate(tokens, engine, 0);
}

TokenList query(TokenList tokens, DBEngine& engine) {
    engine.actsOn(ActedOn::Statement::Query, tokens.front());
    PRelation target(std::string(tokens.front()));
    tokens.pop();
    tokens.pop();
    ExpressionResult result = expression(tokens, engine);
    result.relation.setTableName(target.getName());
    engine.createTable(std::move(result.relation));
    return result.tokensLeft;
}
