// CREATE TABLE and INSERT INTO; see commands.h.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/condition.h"
#include "language/course_texts.h"
#include "language/evaluation_observer.h"
#include "language/expression.h"
#include "language/literal_value.h"
#include "language/parse_records.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/short_bytes.h"

namespace {

// Reads a column type: INTEGER, or a type word with its size in parentheses
// such as VARCHAR(20) (what follows the number is ignored). Refuses anything else.
void readType(std::string_view token, PAttribute& column) {
    if (token == grammar::kInteger) {
        column.setPAttributeType(std::string(grammar::kInteger));
        return;
    }
    std::size_t open = token.find('(');
    std::optional<std::int32_t> size;
    if (open != std::string_view::npos) {
        size = readInteger(token.substr(open + 1));
    }
    if (!size) {
        refuseWith(msg::kBadType, token);
    }
    column.setPAttributeType(std::string(token.substr(0, open)));
    column.setPAttributeSize(*size);
}

// The target's columns, in place: their types are read where they are, and
// nothing changes them until the values go in.
using Columns = std::span<const Attribute>;

// Tells an observer which value does not fit which column.
void reportRefused(std::string_view token, const Attribute* from, const Attribute& column,
                   const DBEngine& engine) {
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->valueRefused(token, from, column);
    }
}

// "The values should be: " and one line per column type.
void printExpectedTypes(Columns columns) {
    Output& o = out();
    o.write(msg::kValuesShouldBe);
    for (const Attribute& c : columns) {
        Attribute::writeType(c.typeRef(), c.getVarcharLength());
        o.put('\n');
    }
}

[[noreturn]] void failInsert(std::string_view first, Columns columns) {
    out().line(first);
    printExpectedTypes(columns);
    failFatalPrinted(std::string(first));
}

// `message` around the column count, then the expected types; returns the
// message up to the types.
std::string printCount(const msg::Template<1>& message, Columns columns) {
    std::string text = msg::fill(message, columns.size());
    out().write(text);
    printExpectedTypes(columns);
    return text;
}

// Appends a tuple to every relation of the name in the course algebra: to
// those that do not hold it yet, which a person at a terminal is told.
// Returns how many held it.
std::size_t insertOnce(std::string_view target, std::span<const std::string_view> values,
                       DBEngine& engine, bool tell = true) {
    std::size_t there = engine.insertValuesOnce(target, values);
    if (there != 0 && tell && engine.settings().atTerminal) {
        out().lineOf(msg::course::kTupleThere, target);
    }
    return there;
}

// A function of its own, not folded into insertCMD: the loop over a
// replayed script's values then keeps its state in registers (measured: the
// load takes about 3% less time).
[[gnu::noinline]] TokenList insertLiterals(TokenList t, std::string_view target, DBEngine& engine,
                                           Columns columns) {
    t.pop();  // "("
    // The values are views into the line, held on the stack for the usual
    // few columns: a replayed script inserts without an allocation a line.
    // (Left uninitialised: each is written before it is read.)
    constexpr std::size_t kHeld = 16;
    union Held {
        Held() {}
        std::string_view views[kHeld];
    } held;
    std::vector<std::string_view> many;
    std::string_view* values = held.views;
    if (columns.size() > kHeld) {
        many.resize(columns.size());
        values = many.data();
    }
    std::size_t count = 0;
    for (const Attribute& column : columns) {
        if (t.empty()) {
            refusePrinted(printCount(msg::kTooFew, columns));
        }
        LiteralValue value = literalFor(column.typeRef(), t.front());
        if (!value.mismatch.empty()) {
            reportRefused(t.front(), nullptr, column, engine);
            failInsert(value.mismatch, columns);
        }
        values[count++] = value.text;
        t.pop();
        if (sameText(t.front(), ",")) {
            t.pop();
        }
    }
    if (t.empty()) {
        refuse(msg::kMissingParenthesis);
    }
    if (!sameText(t.front(), ")")) {
        failFatalPrinted(printCount(msg::kTooMany, columns));
    }
    std::span<const std::string_view> tuple(values, count);
    if (engine.courseAlgebra()) [[unlikely]] {
        insertOnce(target, tuple, engine);
    } else {
        engine.insertValues(target, tuple);
    }
    t.pop();
    return t;
}

// Refuses, before anything is appended, a result whose attributes match the
// target's in number but would put a non-INTEGER attribute into an INTEGER
// column: the ordering comparisons on that column could never read its cells
// again. Judged by the types alone, so a result without tuples is refused too.
void checkResultTypes(const Relation& from, Columns columns, std::string_view keyword,
                      const DBEngine& engine) {
    const auto& attributes = from.attributeList();
    if (attributes.size() != columns.size()) {
        return;  // each tuple is refused by the insertion itself
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].typeRef() == grammar::kInteger &&
            attributes[c].typeRef() != grammar::kInteger) {
            reportRefused(keyword, &attributes[c], columns[c], engine);
            failInsert(msg::kInsertedString, columns);
        }
    }
}

TokenList insertFromExpression(TokenList t, std::string target, DBEngine& engine, Columns columns) {
    std::string_view keyword = t.front();  // RELATION
    t.pop();
    ExpressionResult result = expression(t, engine);
    const Relation& from = result.relation;
    checkResultTypes(from, columns, keyword, engine);
    std::size_t tuples = from.tupleCount();
    // Whatever ends the statement while the tuples go in (an interrupt, a
    // failed allocation) takes them all out again: the insertion happens
    // whole or not at all.
    std::vector<Relation*> targets = engine.relationsNamed(target);
    AppendRollback rollback(targets);
    // The room for every tuple is taken before the first trace is printed,
    // so that an insertion too large to hold fails having shown nothing.
    for (Relation* r : targets) {
        r->reserveFor(from);
    }
    std::vector<std::string_view> tuple;
    std::size_t there = 0;
    for (std::size_t i = 0; i < tuples; ++i) {
        pollInterruptAt(i);
        tuple.clear();
        for (const Attribute& a : from.attributeList()) {
            if (i < a.cellCount()) {
                tuple.push_back(a.cell(i));
            }
        }
        if (engine.courseAlgebra()) {
            there += insertOnce(target, tuple, engine, false) != 0 ? 1 : 0;
        } else {
            engine.insertValues(target, tuple);
        }
    }
    rollback.dismiss();
    if (there != 0 && engine.settings().atTerminal) {
        out().lineOf(msg::course::kTuplesThere, there, target);
    }
    return result.tokensLeft;
}

}  // namespace

TokenList createCMD(TokenList t, DBEngine& engine) {
    if (t.front() != grammar::kTable) {
        out().reportLine(msg::kSyntaxError1);
        return t;
    }
    t.pop();
    engine.actsOn(ActedOn::Statement::Create, t.front());
    PRelation relation;
    relation.setPRelation(std::string(t.front()));
    t.pop();
    if (t.front() != "(") {
        out().reportLine(msg::kSyntaxError2);
        return t;
    }
    t.pop();
    std::vector<PAttribute> columns;
    while (t.front() != ")") {
        if (t.front() == ",") {
            t.pop();
        }
        if (!t.hasAtLeast(2)) {
            refuse(msg::kMissingParenthesis);
        }
        PAttribute column;
        column.setPAttributeName(std::string(t.front()));
        t.pop();
        readType(t.front(), column);
        t.pop();
        columns.push_back(column);
    }
    t.pop();
    if (t.front() == grammar::kPrimary && t.at(1) == grammar::kKey) {
        t.pop();
        t.pop();
        if (t.front() == "(") {
            t.pop();
            while (t.front() != ")") {
                if (t.front() == ",") {
                    t.pop();
                }
                if (t.empty()) {
                    refuse(msg::kMissingParenthesis);
                }
                for (PAttribute& column : columns) {
                    if (column.getPAttribute() == t.front()) {
                        column.setPAttributeKey();
                    }
                }
                t.pop();
            }
            t.pop();
        }
    }
    std::vector<Attribute> attributes;
    attributes.reserve(columns.size());
    for (const PAttribute& c : columns) {
        attributes.emplace_back(c.getPAttribute(), c.getPAttributeType(), c.getPAttributeKey(),
                                c.getPAttributeSize());
    }
    engine.createTable(relation.getName(), std::move(attributes));
    return t;
}

TokenList insertCMD(TokenList t, DBEngine& engine) {
    // The words of the line are compared without a call (sameText): a
    // replayed script's lines come through here by the million.
    if (!sameText(t.front(), grammar::kInto)) {
        out().reportLine(msg::kSyntaxError1);
        return t;
    }
    t.pop();
    engine.actsOn(ActedOn::Statement::Insert, t.front());
    const Relation* target = engine.findRelation(t.front());
    if (target == nullptr) {
        out().report(msg::kNoSuchRelation);
        return t;
    }
    t.pop();
    TokenList from = t.rest();
    if (!sameText(t.front(), grammar::kValues) || !sameText(from.front(), grammar::kFrom)) {
        out().reportLine(msg::kSyntaxError2);
        return t;
    }
    t = from.rest();
    Columns columns = target->attributeList();
    if (sameText(t.front(), "(")) {
        return insertLiterals(t, target->nameRef(), engine, columns);
    }
    if (t.front() == grammar::kRelation) {
        return insertFromExpression(t, target->nameRef(), engine, columns);
    }
    out().reportLine(msg::kSyntaxError3);
    out().line(msg::kSyntaxError2);
    return t;
}
