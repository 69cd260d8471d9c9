// Evaluating course-algebra expressions; see course_algebra.h.
#include "language/course_algebra.h"

#include <deque>

#include "engine/statement_error.h"
#include "language/condition.h"
#include "language/course_check.h"
#include "language/course_sql.h"
#include "language/evaluation_observer.h"
#include "store/messages.h"

namespace course {

namespace {

// The cells a condition reads: a tuple of one relation, or a pair of tuples
// of two (a join), whose attributes it numbers one after the other.
struct Cells {
    const Relation* left;
    std::size_t leftRow;
    const Relation* right;
    std::size_t rightRow;

    // Columns below the left width belong to the left relation, the rest to the right once the
    // width is taken off: with 3 attributes on the left, column 4 is attribute 1 of the right. A
    // selection passes no right relation, so its columns must lie below the width, as `check`
    // numbers them.
    std::string_view cell(int column) const {
        std::size_t c = static_cast<std::size_t>(column);
        std::size_t width = left->attributeList().size();
        if (c < width) {
            return left->attributeList()[c].cell(leftRow);
        }
        return right->attributeList()[c - width].cell(rightRow);
    }
};

// Relies on `refuseWith` not returning, since an empty `value` would be read right after it. Only
// the ordering comparisons in `compares` come here; equality never refuses a cell.
std::int32_t integerOrRefuse(std::string_view text) {
    std::optional<std::int32_t> value = wholeInteger(text);
    if (!value) {
        refuseWith(msg::kCompareNotNumber, text);
    }
    return *value;
}

template <class T>
bool ordered(Comparison op, const T& left, const T& right) {
    switch (op) {
        case Comparison::Equal:
            return left == right;
        case Comparison::NotEqual:
            return !(left == right);
        case Comparison::GreaterEqual:
            return !(left < right);
        case Comparison::LessEqual:
            return !(right < left);
        case Comparison::Greater:
            return right < left;
        default:
            return left < right;
    }
}

std::string_view textOfValue(const Value& v, const Cells& cells) {
    return v.kind == Value::Kind::Attribute ? cells.cell(v.column) : std::string_view(v.text);
}

bool compares(const Condition& c, const Cells& cells) {
    std::string_view left = textOfValue(c.left, cells);
    std::string_view right = textOfValue(c.right, cells);
    // `check` sets `integers` when either side is an integer; without it the texts are compared
    // byte by byte, so '10' comes before '9'.
    if (!c.integers) {
        return ordered(c.comparison, left, right);
    }
    if (c.comparison == Comparison::Equal || c.comparison == Comparison::NotEqual) {
        // Integers by value; a cell that reads as no integer by its text.
        std::optional<std::int32_t> l = wholeInteger(left);
        std::optional<std::int32_t> r = wholeInteger(right);
        // With just one side readable the texts decide, and they cannot be equal then, as equal
        // texts read alike. Two unreadable cells are equal when their texts are, so abc equals
        // abc.
        bool equal = l && r ? *l == *r : left == right;
        return equal == (c.comparison == Comparison::Equal);
    }
    return ordered(c.comparison, integerOrRefuse(left), integerOrRefuse(right));
}

// Stops as soon as the first operand decides, and this shows: in `a = 'x' and n < 5` a tuple whose
// a is not x never has its n read, so an n that is no integer does not refuse the statement there.
bool holds(const Condition& c, const Cells& cells) {
    switch (c.kind) {
        case Condition::Kind::And:
            return holds(*c.first, cells) && holds(*c.second, cells);
        case Condition::Kind::Or:
            return holds(*c.first, cells) || holds(*c.second, cells);
        case Condition::Kind::Not:
            return !holds(*c.first, cells);
        default:
            return compares(c, cells);
    }
}

// The conjuncts of `c`: the comparisons an `and` holds, each in turn.
void conjuncts(const Condition& c, std::vector<const Condition*>& into) {
    // Only `and` is taken apart, left before right; an `or` or a `not` goes in whole. `p and (q or
    // r) and s` gives p, (q or r), s. The pointers lead into the condition, which must outlive the
    // list.
    if (c.kind == Condition::Kind::And) {
        conjuncts(*c.first, into);
        conjuncts(*c.second, into);
    } else {
        into.push_back(&c);
    }
}

// True for a cell in the form an integer prints in (no sign but a minus,
// no leading zero), or for one that reads as no integer at all: such
// cells are equal as integers exactly when their texts are. Read byte by
// byte, as it runs over every key of a join.
bool canonical(std::string_view cell) {
    std::size_t sign = !cell.empty() && (cell.front() == '-' || cell.front() == '+') ? 1 : 0;
    std::string_view digits = cell.substr(sign);
    if (digits.empty()) {
        return true;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return true;  // no integer
        }
    }
    // Fewer than ten digits always fit 32 bits, as the largest value, 2147483647, has ten; so only
    // runs of ten or more pay for `wholeInteger`.
    if (digits.size() >= 10 && !wholeInteger(cell)) {
        return true;  // too large to be one
    }
    // Only integers get this far: +7 and 007 are not in printed form, while 0 and 70 are. The last
    // test below catches -0, which prints as 0.
    if (cell.front() == '+' || (digits.size() > 1 && digits.front() == '0')) {
        return false;
    }
    return !(sign == 1 && digits == "0");
}

// Walks a checked tree, each node yielding a relation of its own from those of its operands. It
// checks nothing again: `check` must have filled `named`, `schema`, `picked`, the key lists and
// the column numbers of conditions. An observer, when there is one, is told of each operator as
// the walk enters and leaves it.
class Evaluator {
  public:
    explicit Evaluator(DBEngine& engine) : engine_(engine), watcher_(engine.evaluationObserver()) {}

    Relation node(const Node& n) {
        if (n.kind == Node::Kind::Name) {
            return named(n);
        }
        // Reported before the operands are evaluated, so the reports of nested operators fall
        // between this node's `entered` and `left`.
        if (watcher_ != nullptr) {
            watcher_->entered(n.token);
            watcher_->recognised(n.form, n.token);
            if (n.form == Form::Rename) {
                for (std::string_view name : n.names) {
                    watcher_->nameTaken(name);
                }
            } else if (n.form == Form::Select || n.form == Form::Project || n.isTheta()) {
                watcher_->listRead(n.list);
            }
        }
        Relation result = n.unary() ? unary(n) : binary(n);
        if (watcher_ != nullptr) {
            watcher_->left(result, TokenList());
        }
        return result;
    }

    // A name alone: the relation, entered and left as an evaluation of its
    // own so that an observer sees the root of every expression.
    Relation root(const Node& n) {
        if (n.kind != Node::Kind::Name || watcher_ == nullptr) {
            return node(n);
        }
        watcher_->entered(n.token);
        Relation result = named(n);
        watcher_->left(result, TokenList());
        return result;
    }

  private:
    Relation named(const Node& n) {
        if (watcher_ != nullptr) {
            watcher_->operandNamed(n.token, *n.named);
        }
        // A relation filled before the course algebra came into force may
        // hold a tuple twice; every state of it is tested once.
        SetMembership& sets = engine_.sets();
        if (sets.known(*n.named)) {
            return *n.named;
        }
        // As many tuples after `distinct` as before means that none stood twice: the relation is
        // noted and copied as it is. If 5 tuples became 4, the smaller set is returned under the
        // stored name and nothing is noted here.
        Relation set = engine_.distinct(*n.named);
        set.setTableName(n.named->nameRef());
        if (set.tupleCount() == n.named->tupleCount()) {
            sets.note(*n.named);
            return *n.named;
        }
        return set;
    }

    Relation unary(const Node& n) {
        Relation from = node(*n.operands[0]);
        switch (n.form) {
            case Form::Select: {
                if (watcher_ != nullptr) {
                    watcher_->conditionStarted(n.list, from);
                }
                RowList rows;
                // Every slice appends to the same `rows` without a lock, so slices must run one at
                // a time and in rising order to keep the tuples in order. No `distinct` is needed
                // afterwards: part of a set is a set.
                forEachSlice(from.tupleCount(), [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) {
                        if (holds(*n.condition, Cells{&from, i, nullptr, 0})) {
                            rows.push_back(static_cast<std::uint32_t>(i));
                        }
                    }
                });
                if (watcher_ != nullptr) {
                    watcher_->conditionChose(rows.size());
                }
                return from.withRows(rows);
            }
            case Form::Project: {
                std::vector<Attribute> attributes;
                for (std::size_t c : n.picked) {
                    attributes.push_back(from.attributeList()[c]);
                }
                // Dropping attributes can make tuples alike, so the set is formed anew: (1, a) and
                // (1, b) projected on the first attribute leave one (1).
                Relation projected = engine_.distinct(Relation("", std::move(attributes)));
                projected.setTableName(from.nameRef() + " Projection");
                return projected;
            }
            default:
                for (std::size_t c = 0; c < n.schema.size(); ++c) {
                    if (from.attributeList()[c].nameRef() != n.schema[c].name) {
                        from.attributeAt(c).setName(n.schema[c].name);
                    }
                }
                if (!n.relation.empty()) {
                    from.setTableName(std::string(n.relation));
                }
                return from;
        }
    }

    // The columns of `relation` at `at` as the keys of an equality: their
    // own cells, or, for integers not all written as integers print, their
    // integers in that form (kept in `scratch_` for the join).
    std::vector<const CellColumn*> keys(const Relation& relation,
                                        const std::vector<std::size_t>& at,
                                        const std::vector<bool>& integer) {
        std::vector<const CellColumn*> columns;
        for (std::size_t k = 0; k < at.size(); ++k) {
            const CellColumn& cells = relation.attributeList()[at[k]].column();
            bool plain = true;
            // For a text key the loop never runs and the column serves as it is; for an integer
            // key the first cell in another form ends it.
            for (std::size_t i = 0; integer[k] && plain && i < cells.size(); ++i) {
                plain = canonical(cells[i]);
            }
            if (plain) {
                columns.push_back(&cells);
                continue;
            }
            // A deque keeps references to its elements valid when one is added at the end, so
            // pointers handed out for earlier keys survive; a vector could move them. Each side
            // decides for itself: a left 7 used as it is still meets a right 007 rewritten as 7.
            CellColumn& canon = scratch_.emplace_back();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                std::optional<std::int32_t> value = wholeInteger(cells[i]);
                canon.push_back(value ? std::string_view(std::to_string(*value)) : cells[i]);
            }
            columns.push_back(&canon);
        }
        return columns;
    }

    Relation binary(const Node& n) {
        Relation left = node(*n.operands[0]);
        Relation right = node(*n.operands[1]);
        Relation result("TEMP");
        switch (n.form) {
            case Form::Union:
                result = engine_.unionOfCompatible(std::move(left), right, false);
                break;
            case Form::Difference:
                result = engine_.differenceOfCompatible(std::move(left), right);
                break;
            case Form::Intersection:
                result = engine_.intersection(left, right);
                break;
            case Form::Product:
                result = engine_.product(left, right, false);
                break;
            case Form::Join:
                result = n.condition ? thetaJoin(n, left, right) : naturalJoin(n, left, right);
                break;
            default:
                // For a division `picked` holds the left attributes that stay, and `leftKeys` the
                // left counterpart of each attribute of the right, in the right's order.
                result = engine_.quotient(left, n.picked, n.leftKeys, right);
                break;
        }
        result.setTableName("TEMP");
        return result;
    }

    Relation naturalJoin(const Node& n, const Relation& left, const Relation& right) {
        if (n.leftKeys.empty()) {
            return engine_.product(left, right, false);
        }
        std::vector<bool> integer;
        for (std::size_t c : n.leftKeys) {
            // The left type speaks for both sides, as `sameKind` has refused any pair of an
            // integer and a text.
            integer.push_back(n.operands[0]->schema[c].integer());
        }
        std::vector<std::size_t> all(left.attributeList().size());
        for (std::size_t c = 0; c < all.size(); ++c) {
            all[c] = c;
        }
        // The left keeps everything and the right only `picked`, so a shared attribute appears
        // once: (sid, name) join (sid, cid) has keys 0 and 0, `all` {0, 1}, `picked` {1}, and
        // gives (sid, name, cid).
        return engine_.equalityJoin({&left, keys(left, n.leftKeys, integer), all},
                                    {&right, keys(right, n.rightKeys, integer), n.picked});
    }

    // A join on a condition: hashed on the equalities between an attribute
    // of each side that the condition requires, the rest tested on each
    // pair so found; a product filtered pair by pair when it requires none.
    Relation thetaJoin(const Node& n, const Relation& left, const Relation& right) {
        std::size_t width = left.attributeList().size();
        std::vector<const Condition*> all;
        conjuncts(*n.condition, all);
        std::vector<std::size_t> leftKeys;
        std::vector<std::size_t> rightKeys;
        std::vector<bool> integer;
        std::vector<const Condition*> rest;
        for (const Condition* c : all) {
            // A usable equality has one column on each side of `width`. With width 3, columns 1
            // and 4 give left key 1 and right key 1; columns 0 and 2 are both on the left, so that
            // comparison goes to `rest`. The kinds are tested first because only an attribute has
            // a column number.
            bool pair =
                c->kind == Condition::Kind::Compare && c->comparison == Comparison::Equal &&
                c->left.kind == Value::Kind::Attribute && c->right.kind == Value::Kind::Attribute &&
                (std::size_t(c->left.column) < width) != (std::size_t(c->right.column) < width);
            if (!pair) {
                rest.push_back(c);
                continue;
            }
            std::size_t a = std::size_t(c->left.column);
            std::size_t b = std::size_t(c->right.column);
            if (a > b) {
                std::swap(a, b);
            }
            leftKeys.push_back(a);
            rightKeys.push_back(b - width);
            integer.push_back(c->integers);
        }
        // Run on the pairs the keys have matched, or on all pairs without keys, so an ordering
        // over a cell that is no integer refuses the statement only if such a pair is reached. It
        // captures locals by reference and must not be kept beyond the engine's call.
        auto restHolds = [&](std::size_t l, std::size_t r) {
            Cells cells{&left, l, &right, r};
            for (const Condition* c : rest) {
                if (!holds(*c, cells)) {
                    return false;
                }
            }
            return true;
        };
        if (leftKeys.empty()) {
            return engine_.filteredProduct(left, right, restHolds);
        }
        std::vector<std::size_t> leftAll(width);
        std::vector<std::size_t> rightAll(right.attributeList().size());
        for (std::size_t c = 0; c < leftAll.size(); ++c) {
            leftAll[c] = c;
        }
        for (std::size_t c = 0; c < rightAll.size(); ++c) {
            rightAll[c] = c;
        }
        std::function<bool(std::size_t, std::size_t)> keep;
        if (!rest.empty()) {
            keep = restHolds;
        }
        return engine_.equalityJoin({&left, keys(left, leftKeys, integer), leftAll},
                                    {&right, keys(right, rightKeys, integer), rightAll}, keep);
    }

    DBEngine& engine_;
    EvaluationObserver* watcher_;
    // Rewritten key columns, kept for the life of the evaluator because the pointers from `keys`
    // lead here while a join runs.
    std::deque<CellColumn> scratch_;
};

// The tokens from the final ";" on.
TokenList finalSemicolon(TokenList tokens) {
    while (tokens.hasAtLeast(2)) {
        tokens.pop();
    }
    return tokens;
}

}  // namespace

ExpressionResult evaluate(TokenList tokens, DBEngine& engine) {
    Statement statement = statementOf(tokens, engine);
    std::unique_ptr<Node> root = readExpression(tokens, statement);
    check(*root, engine, statement);
    if (EvaluationObserver* watcher = engine.evaluationObserver()) {
        watcher->sqlWritten(sqlOf(*root));
    }
    Relation result = Evaluator(engine).root(*root);
    std::vector<std::string> names = shownNames(root->schema);
    // The root's schema has one column for each attribute of the result, in the same order. Only
    // this final result gets the shown names; inner results keep the plain ones.
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (result.attributeList()[c].nameRef() != names[c]) {
            result.attributeAt(c).setName(names[c]);
        }
    }
    // Puts the result in the record that `Evaluator::named` consults, as it holds each tuple once;
    // done before the move below takes it away.
    engine.sets().note(result);
    return {finalSemicolon(tokens), std::move(result)};
}

std::string sql(TokenList tokens, const DBEngine& engine) {
    Statement statement = statementOf(tokens, engine);
    std::unique_ptr<Node> root = readExpression(tokens, statement);
    check(*root, engine, statement);
    return sqlOf(*root);
}

}  // namespace course
