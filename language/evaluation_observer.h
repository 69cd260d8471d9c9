// What the expression and condition evaluators, and the handlers of INSERT,
// UPDATE and DELETE, report while they work.
//
// The evaluators call the engine's observer (DBEngine::evaluationObserver),
// when it has one, at each step that decides a result: an evaluation
// begins, its form is recognised, an operand names a relation, a list is
// read, a form ends empty (and why), an evaluation returns, a condition is
// about to choose tuples and how many it chose. The handlers report where
// they stopped reading a statement and a value that does not fit its
// column. The default is no observer at all: every report is then a single
// test of a null pointer outside any loop over tuples, so the shell pays
// nothing measurable. An explainer installs one to rebuild the tree of an
// evaluation with the real results, so that it can never disagree with the
// evaluator.
//
// The observer belongs to one engine: two engines in one process (a test, a
// companion program) never report to each other's. The condition evaluator,
// which is handed a relation and no engine, is given the observer by its
// callers, who have the engine.
//
// Tokens passed to an observer are views into the line being evaluated;
// relations and attributes are passed by reference and are valid only during
// the call, except that the relation given to `conditionStarted` stays valid
// until the `conditionChose` that follows it (if the condition gets that
// far).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/db_engine.h"
#include "language/token_list.h"
#include "store/grammar.h"
#include "store/relation.h"

class EvaluationObserver {
  public:
    using Form = grammar::Form;
    // Why a form yielded the empty relation instead of a result.
    enum class Ending {
        NotAForm,                // the first token begins no form
        NoOpenParenthesis,       // "select" without "(" after it
        NoOperator,              // a relation name followed by no + - *
        NoOperand,               // where an operand belongs stands neither a name nor "("
        UnknownAfterParenthesis  // "(" followed by a name that names no relation
    };

    // What a handler wanted where it stopped reading a statement.
    enum class Wanted {
        Set,          // UPDATE: SET after the relation's name
        Parenthesis,  // UPDATE: "(" after SET
        Assignment,   // UPDATE: "=" after an attribute of the SET list (the token)
        Value,        // UPDATE: a value after "="
        Close,        // UPDATE: the ")" that ends the SET list
        Scope,        // UPDATE, DELETE: ";" or WHERE ( condition ) after the rest
        From,         // DELETE: FROM after DELETE
        Attribute,    // UPDATE: an attribute of the relation in the SET list
    };

    EvaluationObserver() = default;
    EvaluationObserver(const EvaluationObserver&) = delete;
    EvaluationObserver& operator=(const EvaluationObserver&) = delete;
    virtual ~EvaluationObserver() = default;

    // An evaluation begins at `token` (a form keyword, a name or "(").
    virtual void entered(std::string_view /*token*/) {}
    // The current evaluation is this form; `token` is its keyword or operator.
    virtual void recognised(Form /*form*/, std::string_view /*token*/) {}
    // A condition of select, or the names of a project list.
    virtual void listRead(TokenList /*list*/) {}
    // A new name taken by rename, in order.
    virtual void nameTaken(std::string_view /*token*/) {}
    // An operand given by name: the catalogue's relation.
    virtual void operandNamed(std::string_view /*token*/, const Relation& /*relation*/) {}
    // The current evaluation yields the empty relation because of `token`.
    virtual void endedEmpty(Ending /*why*/, std::string_view /*token*/) {}
    // The current evaluation returns `result`; `tokensLeft` were not read.
    virtual void left(const Relation& /*result*/, TokenList /*tokensLeft*/) {}
    // A condition is about to choose tuples of `relation`.
    virtual void conditionStarted(TokenList /*tokens*/, const Relation& /*relation*/) {}
    // The condition just started chose this many tuples.
    virtual void conditionChose(std::size_t /*tuples*/) {}
    // A handler stopped reading at `token` (empty at the end of the line),
    // where it wanted something else; the statement changes nothing.
    virtual void readingStopped(Wanted /*wanted*/, std::string_view /*token*/) {}
    // A value does not fit `into`, an attribute of the target, and ends the
    // statement: `token` is the literal of INSERT or UPDATE, or, for INSERT
    // ... VALUES FROM RELATION, the token RELATION, with `from` the attribute
    // of the result that does not fit (nullptr for a literal).
    virtual void valueRefused(std::string_view /*token*/, const Attribute* /*from*/,
                              const Attribute& /*into*/) {}
    // The course algebra: the SQL of the statement's expression, once it has
    // been checked and before it is evaluated (course_sql.h).
    virtual void sqlWritten(std::string_view /*sql*/) {}
};

// Makes `observer` the observer of `engine` for its lifetime, then puts back
// the one it had before.
class ObservedEvaluation {
  public:
    ObservedEvaluation(DBEngine& engine, EvaluationObserver& observer);
    ~ObservedEvaluation();
    ObservedEvaluation(const ObservedEvaluation&) = delete;
    ObservedEvaluation& operator=(const ObservedEvaluation&) = delete;

  private:
    DBEngine& engine_;
    EvaluationObserver* previous_;
};
