// Checking course-algebra expressions; see course_check.h.
#include "language/course_check.h"

#include <algorithm>

#include "language/course_texts.h"
#include "store/messages.h"

namespace course {

namespace {

// "a, b, c", each name as the result would show it.
std::string listed(const Schema& schema) {
    std::string text;
    for (const std::string& name : shownNames(schema)) {
        if (!text.empty()) {
            text += ", ";
        }
        text += name;
    }
    return text;
}

std::string qualified(const Column& column) {
    // The first qualifier speaks for the column; after a natural join that is the left operand's.
    return column.from.empty() ? column.name : column.from.front() + "." + column.name;
}

// Works from the names up: operands are checked first, and the operator above is checked against
// their schemas. Each node is filled in with what the evaluator needs (`named`, `schema`,
// `picked`, keys, column numbers). The checks rely on `refuseAt` not returning: code after a
// refusal uses what was just found missing.
class Checker {
  public:
    Checker(const DBEngine& engine, const Statement& statement)
        : engine_(engine), statement_(statement) {}

    void node(Node& n) {
        if (n.kind == Node::Kind::Name) {
            n.named = engine_.findRelation(n.token);
            if (n.named == nullptr) {
                statement_.refuseAt(n.token, msg::fill(msg::course::kNoRelation, n.token));
            }
            n.schema = schemaOf(*n.named, n.token);
            return;
        }
        for (auto& operand : n.operands) {
            node(*operand);
        }
        if (n.unary()) {
            unary(n, n.operands[0]->schema);
        } else {
            binary(n, *n.operands[0], *n.operands[1]);
        }
    }

  private:
    // The column of `schema` that `token` names; refuses the statement when
    // there is none or more than one. `value`: the token stands where a
    // value could (a condition), so a text in quotes may have been meant.
    std::size_t column(std::string_view token, const Schema& schema, bool value) const {
        std::vector<std::size_t> found;
        for (std::size_t c = 0; c < schema.size(); ++c) {
            if (schema[c].name == token) {
                found.push_back(c);
            }
        }
        // A whole name goes first, so an attribute with a dot in its own name wins over a
        // qualified reading. The split is at the last dot: a.b.c is c from a.b. A dot at either
        // end, as in `.sid` or `student.`, leaves nothing to split.
        std::size_t dot = token.rfind('.');
        if (found.empty() && dot != std::string_view::npos && dot > 0 && dot + 1 < token.size()) {
            std::string_view from = token.substr(0, dot);
            std::string_view name = token.substr(dot + 1);
            for (std::size_t c = 0; c < schema.size(); ++c) {
                const auto& q = schema[c].from;
                if (schema[c].name == name && std::find(q.begin(), q.end(), from) != q.end()) {
                    found.push_back(c);
                }
            }
        }
        if (found.size() == 1) {
            return found.front();
        }
        if (found.empty()) {
            std::string there = schema.empty() ? std::string(msg::course::kNone) : listed(schema);
            statement_.refuseAt(
                token, value ? msg::fill(msg::course::kNoAttributeQuote, token, there, token)
                             : msg::fill(msg::course::kNoAttribute, token, there));
        }
        std::string meant;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (k > 0) {
                meant += k + 1 == found.size() ? msg::course::kOr : ", ";
            }
            meant += qualified(schema[found[k]]);
        }
        statement_.refuseAt(token, msg::fill(msg::course::kAmbiguous, token, meant));
    }

    // Refuses a result that would hold two attributes of one name.
    void distinctNames(const Schema& schema, const std::vector<std::string_view>& tokens) const {
        for (std::size_t i = 0; i < schema.size(); ++i) {
            // Looks only at earlier columns, so it is the later of two that is refused; `tokens`
            // must have one entry for each column.
            for (std::size_t j = 0; j < i; ++j) {
                if (schema[i].name == schema[j].name) {
                    statement_.refuseAt(tokens[i], msg::fill(msg::course::kTwice, tokens[i]));
                }
            }
        }
    }

    void unary(Node& n, const Schema& from) {
        switch (n.form) {
            case Form::Select:
                n.schema = from;
                condition(*n.condition, from);
                return;
            case Form::Project:
                // Two attributes of one name may both be kept (as student.sid
                // and s2.sid); one attribute only once.
                for (std::string_view name : n.names) {
                    std::size_t c = column(name, from, false);
                    // Compared by column number, not by spelling: where both find the same column,
                    // `sid` and `student.sid` count as one attribute and the second is refused.
                    if (std::find(n.picked.begin(), n.picked.end(), c) != n.picked.end()) {
                        statement_.refuseAt(name, msg::fill(msg::course::kTwice, name));
                    }
                    n.picked.push_back(c);
                    n.schema.push_back(from[c]);
                }
                return;
            default:
                rename(n, from);
                return;
        }
    }

    void rename(Node& n, const Schema& from) {
        n.schema = from;
        if (!n.olds.empty()) {
            std::vector<std::string_view> shown(from.size());
            for (std::size_t c = 0; c < from.size(); ++c) {
                shown[c] = from[c].name;
            }
            for (std::size_t k = 0; k < n.olds.size(); ++k) {
                // Old names are looked up in `from`, not in the schema being changed, so the pairs
                // act all at once: `b <- a, a <- b` on (a, b) sets column 0 to b and column 1 to
                // a, a swap.
                std::size_t c = column(n.olds[k], from, false);
                n.picked.push_back(c);
                n.schema[c].name = std::string(n.names[k]);
                shown[c] = n.names[k];
            }
            distinctNames(n.schema, shown);
        } else if (!n.names.empty()) {
            if (n.names.size() != from.size()) {
                statement_.refuseAt(
                    n.token, msg::fill(msg::course::kRenameNames, n.names.size(), from.size()));
            }
            for (std::size_t c = 0; c < from.size(); ++c) {
                n.schema[c].name = std::string(n.names[c]);
            }
            distinctNames(n.schema, n.names);
        }
        if (!n.relation.empty()) {
            // The new name replaces every earlier qualifier: after `rename s2 student`, `s2.sid`
            // is found and `student.sid` is not.
            for (Column& c : n.schema) {
                c.from = {std::string(n.relation)};
            }
        }
    }

    // Refuses operands of + - & whose attributes differ in their names,
    // their order or their kind (integer or text).
    void compatible(const Node& n, const Schema& left, const Schema& right) const {
        bool same = left.size() == right.size();
        // Names are compared only while the sizes agree, which keeps c inside both schemas; the
        // loop over kinds below relies on the same, as unequal sizes have been refused by then.
        for (std::size_t c = 0; same && c < left.size(); ++c) {
            same = left[c].name == right[c].name;
        }
        if (!same) {
            statement_.refuseAt(n.token, msg::fill(msg::course::kIncompatible, n.token,
                                                   listed(left), listed(right)));
        }
        for (std::size_t c = 0; c < left.size(); ++c) {
            sameKind(n, left[c], right[c]);
        }
    }

    void sameKind(const Node& n, const Column& left, const Column& right) const {
        if (left.integer() != right.integer()) {
            statement_.refuseAt(n.token, msg::fill(msg::course::kKinds, left.name, n.token));
        }
    }

    // The one column of `schema` named `name`, or the number of them.
    static std::vector<std::size_t> named(const Schema& schema, const std::string& name) {
        // Gives the positions in rising order, by bare name; unlike `column` it neither splits at
        // a dot nor refuses, so the caller judges none or several.
        std::vector<std::size_t> found;
        for (std::size_t c = 0; c < schema.size(); ++c) {
            if (schema[c].name == name) {
                found.push_back(c);
            }
        }
        return found;
    }

    void binary(Node& n, const Node& leftNode, const Node& rightNode) {
        const Schema& left = leftNode.schema;
        const Schema& right = rightNode.schema;
        switch (n.form) {
            case Form::Union:
            case Form::Difference:
            case Form::Intersection:
                compatible(n, left, right);
                // The result keeps the left operand's qualifiers, so a name qualified by the right
                // operand is no longer found above, unless the left has that qualifier too.
                n.schema = left;
                return;
            case Form::Product:
                n.schema = left;
                // Column r of the right operand becomes column left.size() + r, the numbering that
                // `Cells::cell` and `thetaJoin` take apart again.
                n.schema.insert(n.schema.end(), right.begin(), right.end());
                return;
            case Form::Join:
                if (n.condition) {
                    n.schema = left;
                    n.schema.insert(n.schema.end(), right.begin(), right.end());
                    condition(*n.condition, n.schema);
                    return;
                }
                naturalJoin(n, left, right);
                return;
            default:
                division(n, left, right);
                return;
        }
    }

    void naturalJoin(Node& n, const Schema& left, const Schema& right) {
        n.schema = left;
        for (std::size_t r = 0; r < right.size(); ++r) {
            std::vector<std::size_t> inLeft = named(left, right[r].name);
            // An attribute found only on the right is appended and noted in `picked`. The test for
            // doubled names comes after this, so a name standing twice on the right alone is let
            // through and both are kept.
            if (inLeft.empty()) {
                n.picked.push_back(r);
                n.schema.push_back(right[r]);
                continue;
            }
            if (inLeft.size() > 1 || named(right, right[r].name).size() > 1) {
                statement_.refuseAt(n.token, msg::fill(msg::course::kJoinTwice, right[r].name));
            }
            sameKind(n, left[inLeft.front()], right[r]);
            n.leftKeys.push_back(inLeft.front());
            n.rightKeys.push_back(r);
            // Either operand's name qualifies the attribute they share.
            auto& from = n.schema[inLeft.front()].from;
            for (const std::string& q : right[r].from) {
                if (std::find(from.begin(), from.end(), q) == from.end()) {
                    from.push_back(q);
                }
            }
        }
    }

    // Splits the left columns in two: those named by the divisor go to `leftKeys` in the divisor's
    // order, the rest to `picked` in their own. For (sid, cid) / (cid) that is `leftKeys` {1},
    // `picked` {0} and the schema (sid).
    void division(Node& n, const Schema& left, const Schema& right) {
        std::vector<bool> inDivisor(left.size(), false);
        for (std::size_t r = 0; r < right.size(); ++r) {
            if (named(right, right[r].name).size() > 1) {
                statement_.refuseAt(n.token, std::string(msg::course::kDivisorTwice));
            }
            std::vector<std::size_t> inLeft = named(left, right[r].name);
            if (inLeft.size() != 1) {
                statement_.refuseAt(n.token,
                                    inLeft.empty()
                                        ? msg::fill(msg::course::kDivisorAttribute, right[r].name)
                                        : msg::fill(msg::course::kJoinTwice, right[r].name));
            }
            sameKind(n, left[inLeft.front()], right[r]);
            n.leftKeys.push_back(inLeft.front());
            inDivisor[inLeft.front()] = true;
        }
        for (std::size_t c = 0; c < left.size(); ++c) {
            if (!inDivisor[c]) {
                n.picked.push_back(c);
                n.schema.push_back(left[c]);
            }
        }
        if (n.schema.empty()) {
            statement_.refuseAt(n.token, std::string(msg::course::kNothingLeft));
        }
    }

    void condition(Condition& c, const Schema& schema) {
        if (c.kind != Condition::Kind::Compare) {
            condition(*c.first, schema);
            if (c.second) {
                condition(*c.second, schema);
            }
            return;
        }
        // Must come before the kinds are judged: `value` may turn an integer into an attribute,
        // and the tests below index the schema by the column it sets.
        value(c.left, schema);
        value(c.right, schema);
        auto integerSide = [&](const Value& v) {
            return v.kind == Value::Kind::Integer ||
                   (v.kind == Value::Kind::Attribute && schema[std::size_t(v.column)].integer());
        };
        auto textSide = [&](const Value& v) {
            return v.kind == Value::Kind::Attribute && !schema[std::size_t(v.column)].integer();
        };
        const Value& l = c.left;
        const Value& r = c.right;
        // An integer side allows another integer side or a quoted text that reads as one: for an
        // INTEGER age, `age = '20'` passes and `age = 'x'` is refused. A text attribute beside an
        // integer is refused whatever its cells hold.
        bool clash = (integerSide(l) && textSide(r)) || (textSide(l) && integerSide(r)) ||
                     (integerSide(l) && r.kind == Value::Kind::Text && !r.readsAsInteger) ||
                     (integerSide(r) && l.kind == Value::Kind::Text && !l.readsAsInteger);
        if (clash) {
            // The caret goes under a value written in the condition, else the right.
            const Value& at =
                l.kind != Value::Kind::Attribute && r.kind == Value::Kind::Attribute ? l : r;
            statement_.refuseAt(at.token, msg::fill(msg::course::kCannotCompare, l.token, r.token));
        }
        // One integer side is enough, as a side that cannot stand beside it has been refused;
        // `compares` chooses by this flag between values and bytes.
        c.integers = integerSide(l) || integerSide(r);
    }

    void value(Value& v, const Schema& schema) const {
        if (v.kind == Value::Kind::Text) {
            return;
        }
        if (v.kind == Value::Kind::Integer) {
            // An attribute of that name comes first, as in the language's
            // own conditions.
            if (named(schema, std::string(v.token)).size() == 1) {
                // The kind changes in place and the column is looked up below, so with an
                // attribute named 2024 the token 2024 reads its cells. If the schema has that name
                // not at all or more than once, the token stays a number.
                v.kind = Value::Kind::Attribute;
            } else if (!v.readsAsInteger) {
                statement_.refuseAt(v.token, msg::fill(msg::course::kIntegerTooLarge, v.token));
            } else {
                return;
            }
        }
        v.column = static_cast<int>(column(v.token, schema, true));
    }

    const DBEngine& engine_;
    const Statement& statement_;
};

}  // namespace

Statement statementOf(TokenList tokens, const DBEngine& engine) {
    std::string_view first = tokens.front();
    const CommandLog& log = engine.commandLog();
    // Guards `log.size() - 1`, which has no line to give on an empty log.
    if (!log.empty()) {
        std::string_view line = log[log.size() - 1];
        // Tokens are views of the statement's text, so an address inside the last logged line
        // shows that they were cut from it; then the whole line is the statement, with whatever
        // stands before the expression. Otherwise the statement runs from the first token to the
        // end of the last, which needs both in one buffer.
        if (first.data() >= line.data() && first.data() <= line.data() + line.size()) {
            return Statement(line);
        }
    }
    std::string_view last = tokens.back();
    const char* end = last.data() + last.size();
    return Statement(std::string_view(first.data(), static_cast<std::size_t>(end - first.data())));
}

// To be called once for a tree: `picked` and the key lists are appended to, so a second run over
// the same nodes would meet the entries of the first.
void check(Node& root, const DBEngine& engine, const Statement& statement) {
    Checker(engine, statement).node(root);
}

Schema schemaOf(const Relation& relation, std::string_view name) {
    Schema schema;
    for (const Attribute& a : relation.attributeList()) {
        schema.push_back(
            {a.nameRef(), a.typeRef(), a.getVarcharLength(), a.isKey(), {std::string(name)}});
    }
    return schema;
}

std::vector<std::string> shownNames(const Schema& schema) {
    std::vector<std::string> names;
    for (const Column& c : schema) {
        names.push_back(c.name);
    }
    // Names are compared in the schema, not in `names`, so columns already qualified do not affect
    // later ones. A sid from student and a sid from enrolled become `student.sid` and
    // `enrolled.sid`.
    for (std::size_t i = 0; i < schema.size(); ++i) {
        bool shared = false;
        for (std::size_t j = 0; j < schema.size(); ++j) {
            shared = shared || (j != i && schema[j].name == schema[i].name);
        }
        if (!shared || schema[i].from.empty()) {
            continue;
        }
        std::string candidate = qualified(schema[i]);
        bool unique = true;
        // If a column of the same name also has the same qualifier, as in a product of student
        // with itself, qualifying would not tell them apart and both stay sid.
        for (std::size_t j = 0; j < schema.size(); ++j) {
            unique = unique && (j == i || schema[j].name != schema[i].name ||
                                qualified(schema[j]) != candidate);
        }
        if (unique) {
            names[i] = candidate;
        }
    }
    return names;
}

}  // namespace course
