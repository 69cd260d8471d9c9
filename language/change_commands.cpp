// UPDATE and DELETE; see commands.h.
//
// Both read the whole statement and make every check on every relation of
// the name before any cell changes, so a statement takes effect completely or
// not at all.
#include <optional>
#include <string>
#include <vector>

#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/condition.h"
#include "language/evaluation_observer.h"
#include "language/literal_value.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

using Wanted = EvaluationObserver::Wanted;

// Tells an observer where the statement stopped being read.
void stoppedAt(const DBEngine& engine, Wanted wanted, std::string_view token) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->readingStopped(wanted, token);
    }
}

// What follows the target (UPDATE: the SET list): ";" for every tuple, or a
// WHERE clause. False, with the condition unset, for anything else.
bool readScope(TokenList t, std::optional<TokenList>& where) {
    if (t.front() == ";") {
        where.reset();
        return true;
    }
    if (t.front() == grammar::kWhere && t.at(1) == "(") {
        t.pop();
        t.pop();
        TokenList cond;
        if (t.takeUntil(")", cond)) {
            where = cond;
            return true;
        }
    }
    return false;
}

// The tuples of `relation` the scope chooses; nullopt for an operator that is
// none of the six.
std::optional<std::vector<bool>> chosen(const Relation& relation,
                                        const std::optional<TokenList>& where,
                                        const DBEngine& engine) {
    std::size_t tuples = relation.tupleCount();
    if (!where) {
        return std::vector<bool>(tuples, true);
    }
    std::optional<RowList> rows = chooseTuples(*where, relation, engine.evaluationObserver());
    if (!rows) {
        return std::nullopt;
    }
    std::vector<bool> marks(tuples, false);
    for (std::uint32_t r : *rows) {
        marks[r] = true;
    }
    return marks;
}

// Every relation of the name, oldest first; none, said so, when the name
// names no relation.
std::vector<Relation*> targetsOrReport(std::string_view name, DBEngine& engine) {
    std::vector<Relation*> targets = engine.relationsNamed(name);
    if (targets.empty()) {
        out().report(msg::kNoSuchRelation);
    }
    return targets;
}

struct Assignment {
    std::string_view attribute;
    std::string_view token;
};

// The text to store for `token` in `column`, as INSERT INTO reads literal
// values; a mismatch is fatal like INSERT's.
std::string_view valueFor(const Attribute& column, std::string_view token, const DBEngine& engine) {
    LiteralValue value = literalFor(column.typeRef(), token);
    if (!value.mismatch.empty()) {
        if (EvaluationObserver* watcher = engine.evaluationObserver()) {
            watcher->valueRefused(token, nullptr, column);
        }
        failFatal(value.mismatch);
    }
    return value.text;
}

}  // namespace

TokenList updateCMD(TokenList t, DBEngine& engine) {
    std::string_view name = t.front();
    engine.actsOn(ActedOn::Statement::Update, name);
    t.pop();
    if (t.front() != grammar::kSet) {
        stoppedAt(engine, Wanted::Set, t.front());
        out().reportLine(msg::kSyntaxError1);
        return t;
    }
    t.pop();
    if (t.front() != "(") {
        stoppedAt(engine, Wanted::Parenthesis, t.front());
        out().reportLine(msg::kSyntaxError3);
        return t;
    }
    t.pop();
    std::vector<Assignment> assignments;
    bool complete = true;
    while (t.front() != ")") {
        if (t.empty()) {
            stoppedAt(engine, Wanted::Close, t.front());
            out().reportLine(msg::kSyntaxError3);
            return t;
        }
        std::string_view attributeName = t.front();
        t.pop();
        if (t.front() == "=") {
            t.pop();
            if (t.empty()) {
                stoppedAt(engine, Wanted::Value, t.front());
                out().reportLine(msg::kSyntaxError3);
                return t;
            }
            assignments.push_back({attributeName, t.front()});
            t.pop();
        } else {
            stoppedAt(engine, Wanted::Assignment, attributeName);
            out().reportLine(msg::kSyntaxError2);
            complete = false;
        }
        if (t.front() == ",") {
            t.pop();
        }
    }
    t.pop();
    if (!complete) {
        return t;
    }
    std::optional<TokenList> where;
    if (!readScope(t, where)) {
        stoppedAt(engine, Wanted::Scope, t.front());
        out().reportLine(msg::kSyntaxError3);
        return t;
    }
    std::vector<Relation*> targets = targetsOrReport(name, engine);
    if (targets.empty()) {
        return t;
    }

    // Every check, on every relation of the name, before any change.
    struct Plan {
        Relation* relation;
        std::vector<std::pair<std::size_t, std::string_view>> cells;  // column, new text
        std::vector<bool> rows;
    };
    std::vector<Plan> plans;
    for (Relation* target : targets) {
        Plan plan{target, {}, {}};
        for (const Assignment& a : assignments) {
            int column = target->attributeIndex(a.attribute);
            if (column < 0) {
                stoppedAt(engine, Wanted::Attribute, a.attribute);
                out().report(msg::kNoSuchAttribute);
                return t;
            }
            const Attribute& attribute = target->attributeList()[static_cast<std::size_t>(column)];
            plan.cells.emplace_back(static_cast<std::size_t>(column),
                                    valueFor(attribute, a.token, engine));
        }
        std::optional<std::vector<bool>> rows = chosen(*target, where, engine);
        if (!rows) {
            out().reportLine(msg::kSyntaxError3);
            return t;
        }
        plan.rows = std::move(*rows);
        plans.push_back(std::move(plan));
    }

    // The changed columns are all built before any is put in place, so that
    // a failed allocation leaves every relation as it was.
    std::vector<std::vector<std::pair<std::size_t, CellColumn>>> rebuilt;
    rebuilt.reserve(plans.size());
    for (Plan& plan : plans) {
        const auto& columns = plan.relation->attributeList();
        // Later assignments to the same attribute win, as if made in order.
        std::vector<std::optional<std::string_view>> newText(columns.size());
        for (const auto& [column, text] : plan.cells) {
            newText[column] = text;
        }
        auto& changed = rebuilt.emplace_back();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!newText[c]) {
                continue;
            }
            const CellColumn& old = columns[c].column();
            CellColumn column;
            for (std::size_t i = 0; i < old.size(); ++i) {
                column.push_back(i < plan.rows.size() && plan.rows[i] ? *newText[c] : old[i]);
            }
            changed.emplace_back(c, std::move(column));
        }
    }
    std::vector<Relation> updated;
    updated.reserve(plans.size());
    for (std::size_t k = 0; k < plans.size(); ++k) {
        Relation& copy = updated.emplace_back(*plans[k].relation);
        for (auto& [c, column] : rebuilt[k]) {
            copy.attributeAt(c).setColumn(std::move(column));
        }
        if (engine.courseAlgebra()) {
            // Tuples the change made equal are one tuple of a set.
            Relation set = engine.distinct(copy);
            set.setTableName(copy.nameRef());
            copy = std::move(set);
            engine.sets().note(copy);
        }
    }
    for (std::size_t k = 0; k < plans.size(); ++k) {
        *plans[k].relation = std::move(updated[k]);
    }
    return t;
}

TokenList deleteCMD(TokenList t, DBEngine& engine) {
    if (t.front() != grammar::kFrom) {
        stoppedAt(engine, Wanted::From, t.front());
        out().reportLine(msg::kSyntaxError);
        return t;
    }
    t.pop();
    std::string_view name = t.front();
    engine.actsOn(ActedOn::Statement::Delete, name);
    t.pop();
    std::optional<TokenList> where;
    if (!readScope(t, where)) {
        stoppedAt(engine, Wanted::Scope, t.front());
        out().reportLine(msg::kSyntaxError);
        return t;
    }
    std::vector<Relation*> targets = targetsOrReport(name, engine);
    if (targets.empty()) {
        return t;
    }
    std::vector<std::vector<std::uint32_t>> keep;
    for (Relation* target : targets) {
        std::optional<std::vector<bool>> rows = chosen(*target, where, engine);
        if (!rows) {
            out().reportLine(msg::kSyntaxError);
            return t;
        }
        std::vector<std::uint32_t> kept;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (!(*rows)[i]) {
                kept.push_back(static_cast<std::uint32_t>(i));
            }
        }
        keep.push_back(std::move(kept));
    }
    // Every result is built before any is put in place (all or nothing).
    std::vector<Relation> results;
    results.reserve(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        results.push_back(targets[k]->withRows(keep[k]));
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        *targets[k] = std::move(results[k]);
    }
    return t;
}
