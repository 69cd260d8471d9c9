// Expression evaluation; see expression.h.
#include "language/expression.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/stack_room.h"
#include "engine/statement_error.h"
#include "language/condition.h"
#include "language/evaluation_observer.h"
#include "language/parse_records.h"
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
ExpressionResult endedEmpty(Ending why, TokenList t) {
    if (EvaluationObserver* watcher = evaluationObserver()) {
        watcher->endedEmpty(why, t.front());
    }
    return emptyTemp(t);
}

void reportForm(Form form, std::string_view token) {
    if (EvaluationObserver* watcher = evaluationObserver()) {
        watcher->recognised(form, token);
    }
}

void reportList(TokenList list) {
    if (EvaluationObserver* watcher = evaluationObserver()) {
        watcher->listRead(list);
    }
}

const Relation* reportNamed(std::string_view token, const Relation* named) {
    if (EvaluationObserver* watcher = evaluationObserver();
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
        refuseWith({msg::kTooDeepHead, std::to_string(depth), msg::kTooDeepTail});
    }
    return depth + 1;
}

// The operand that closes select, project and the two-operand forms: a
// relation name (a copy of it) or a parenthesised operation.
std::optional<ExpressionResult> operand(TokenList t, DBEngine& engine, int depth) {
    if (const Relation* named = reportNamed(t.front(), engine.findRelation(t.front()))) {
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
    std::string_view op = t.front();
    if (op != "+" && op != "-" && op != "*") {
        return endedEmpty(Ending::NoOperator, t);
    }
    reportForm(op == "+" ? Form::Union : op == "-" ? Form::Difference : Form::Product, op);
    t.pop();
    std::optional<ExpressionResult> right = operand(t, engine, depth);
    if (!right) {
        return endedEmpty(Ending::NoOperand, t);
    }
    if (op == "+") {
        return {right->tokensLeft, engine.setUnion(std::move(left), right->relation)};
    }
    if (op == "-") {
        return {right->tokensLeft, engine.setDiff(std::move(left), right->relation)};
    }
    return {right->tokensLeft, engine.crossProduct(left, right->relation)};
}

ExpressionResult selectForm(TokenList t, DBEngine& engine, int depth) {
    if (t.front() != "(") {
        return endedEmpty(Ending::NoOpenParenthesis, t);
    }
    t.pop();
    TokenList cond = listUntilClose(t);
    reportList(cond);
    std::optional<ExpressionResult> from = operand(t, engine, depth);
    if (!from) {
        return endedEmpty(Ending::NoOperand, t);
    }
    return {from->tokensLeft, condition(cond, from->relation)};
}

ExpressionResult projectForm(TokenList t, DBEngine& engine, int depth) {
    if (t.front() != "(") {
        failFatal(msg::kProjectionSyntax);
    }
    t.pop();
    TokenList list = listUntilClose(t);
    reportList(list);
    std::vector<std::string> names = list.strings();
    std::optional<ExpressionResult> from = operand(t, engine, depth);
    if (!from) {
        return endedEmpty(Ending::NoOperand, t);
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
        if (EvaluationObserver* watcher = evaluationObserver()) {
            watcher->nameTaken(t.front());
        }
        names.emplace_back(t.front());
        t.pop();
    }
    t.pop();
    // The renaming works on a copy: the relation read by the query keeps its names.
    if (const Relation* named = reportNamed(t.front(), engine.findRelation(t.front()))) {
        Relation copy = *named;
        return {t.rest(), engine.rename(names, copy)};
    }
    if (t.front() == "(") {
        t.pop();
        ExpressionResult inner = evaluate(t, engine, enterParenthesis(depth));
        return {inner.tokensLeft, engine.rename(names, inner.relation)};
    }
    return endedEmpty(Ending::NoOperand, t);
}

ExpressionResult evaluateForm(TokenList t, DBEngine& engine, int depth) {
    std::string_view current = t.front();
    if (current == "select") {
        reportForm(Form::Select, current);
        return selectForm(t.rest(), engine, depth);
    }
    if (current == "project") {
        reportForm(Form::Project, current);
        return projectForm(t.rest(), engine, depth);
    }
    if (current == "rename") {
        reportForm(Form::Rename, current);
        return renameForm(t.rest(), engine, depth);
    }
    if (const Relation* named = reportNamed(current, engine.findRelation(current))) {
        return twoOperand(*named, t.rest(), engine, depth);
    }
    if (current == "(") {
        depth = enterParenthesis(depth);
        t.pop();
        const Relation* named = reportNamed(t.front(), engine.findRelation(t.front()));
        if (named == nullptr) {
            // No stand-in: an operand the user did not name ends the form.
            out().report(msg::kNoSuchRelation);
            return endedEmpty(Ending::UnknownAfterParenthesis, t);
        }
        return twoOperand(*named, t.rest(), engine, depth);
    }
    return endedEmpty(Ending::NotAForm, t);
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
    if (EvaluationObserver* watcher = evaluationObserver()) [[unlikely]] {
        return evaluateObserved(*watcher, t, engine, depth);
    }
    return evaluateForm(t, engine, depth);
}

}  // namespace

ExpressionResult expression(TokenList tokens, DBEngine& engine) {
    return evaluate(tokens, engine, 0);
}

TokenList query(TokenList tokens, DBEngine& engine) {
    PRelation target(std::string(tokens.front()));
    tokens.pop();
    tokens.pop();
    ExpressionResult result = expression(tokens, engine);
    result.relation.setTableName(target.getName());
    engine.createTable(std::move(result.relation));
    return result.tokensLeft;
}
