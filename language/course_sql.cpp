// The SQL of course-algebra expressions; see course_sql.h.
//
// Each node becomes either a block (SELECT list, FROM, WHERE), which the
// operators above it extend in place where SQL allows (a selection adds to
// WHERE, a product to FROM), or a compound of UNION, EXCEPT and INTERSECT.
// A column is known by where it comes from (an item of FROM and its column
// there), so a block's conditions are written only when its statement is,
// qualified by the item's name when FROM holds more than one.
#include "language/course_sql.h"

#include <algorithm>
#include <string_view>

#include "store/grammar.h"

namespace course {

namespace {

// Words SQL engines reserve or read as keywords: a name that is one of them
// is quoted.
constexpr std::string_view kKeywords[] = {"abort",
                                          "action",
                                          "add",
                                          "after",
                                          "all",
                                          "alter",
                                          "always",
                                          "analyze",
                                          "and",
                                          "as",
                                          "asc",
                                          "attach",
                                          "autoincrement",
                                          "before",
                                          "begin",
                                          "between",
                                          "by",
                                          "cascade",
                                          "case",
                                          "cast",
                                          "check",
                                          "collate",
                                          "column",
                                          "commit",
                                          "conflict",
                                          "constraint",
                                          "create",
                                          "cross",
                                          "current",
                                          "current_date",
                                          "current_time",
                                          "current_timestamp",
                                          "database",
                                          "default",
                                          "deferrable",
                                          "deferred",
                                          "delete",
                                          "desc",
                                          "detach",
                                          "distinct",
                                          "do",
                                          "drop",
                                          "each",
                                          "else",
                                          "end",
                                          "escape",
                                          "except",
                                          "exclude",
                                          "exclusive",
                                          "exists",
                                          "explain",
                                          "fail",
                                          "filter",
                                          "first",
                                          "following",
                                          "for",
                                          "foreign",
                                          "from",
                                          "full",
                                          "generated",
                                          "glob",
                                          "group",
                                          "groups",
                                          "having",
                                          "if",
                                          "ignore",
                                          "immediate",
                                          "in",
                                          "index",
                                          "indexed",
                                          "initially",
                                          "inner",
                                          "insert",
                                          "instead",
                                          "intersect",
                                          "into",
                                          "is",
                                          "isnull",
                                          "join",
                                          "key",
                                          "last",
                                          "left",
                                          "like",
                                          "limit",
                                          "match",
                                          "materialized",
                                          "natural",
                                          "no",
                                          "not",
                                          "nothing",
                                          "notnull",
                                          "null",
                                          "nulls",
                                          "of",
                                          "offset",
                                          "on",
                                          "or",
                                          "order",
                                          "others",
                                          "outer",
                                          "over",
                                          "partition",
                                          "plan",
                                          "pragma",
                                          "preceding",
                                          "primary",
                                          "query",
                                          "raise",
                                          "range",
                                          "recursive",
                                          "references",
                                          "regexp",
                                          "reindex",
                                          "release",
                                          "rename",
                                          "replace",
                                          "restrict",
                                          "returning",
                                          "right",
                                          "rollback",
                                          "row",
                                          "rows",
                                          "savepoint",
                                          "select",
                                          "set",
                                          "table",
                                          "temp",
                                          "temporary",
                                          "then",
                                          "ties",
                                          "to",
                                          "transaction",
                                          "trigger",
                                          "unbounded",
                                          "union",
                                          "unique",
                                          "update",
                                          "user",
                                          "using",
                                          "vacuum",
                                          "values",
                                          "view",
                                          "virtual",
                                          "when",
                                          "where",
                                          "window",
                                          "with",
                                          "without"};

// True when the name can stand in SQL without quotes: ASCII letters, digits and underscores, no
// leading digit, and not a keyword. An empty name or one with any other byte, such as a dot or a
// UTF-8 letter, gives false.
bool plainIdentifier(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
        return false;
    }
    std::string lower;
    for (char c : name) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '_' && !(c >= '0' && c <= '9')) {
            return false;
        }
        // The keyword list is in lower case, so the name is folded before the search: `Select`
        // becomes `select` and is found. ASCII capitals sort below the small letters, so a letter
        // up to 'Z' is a capital.
        lower += letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::find(std::begin(kKeywords), std::end(kKeywords), lower) == std::end(kKeywords);
}

// A quote inside a quoted name is doubled, as SQL requires, so `a"b` becomes `"a""b"`. Names are
// kept unquoted in the structures below and pass through here when text is written; quoting one
// twice would change the name.
std::string quotedIf(std::string_view name) {
    if (plainIdentifier(name)) {
        return std::string(name);
    }
    std::string text = "\"";
    for (char c : name) {
        text += c;
        if (c == '"') {
            text += '"';
        }
    }
    return text + "\"";
}

// Text values are put in single quotes with inner ones doubled: `it's` becomes `'it''s'`. Without
// the doubling the literal would end at the apostrophe.
std::string textLiteral(std::string_view text) {
    std::string literal = "'";
    for (char c : text) {
        literal += c;
        if (c == '\'') {
            literal += '\'';
        }
    }
    return literal + "'";
}

// Where a column comes from, as bare names. Keeping the two parts separate lets a rename change
// the item, and lets the qualifier be decided when the statement is written.
struct Ref {
    std::string item;    // the name of an item of FROM
    std::string column;  // a column of that item
};

// One column of a node's result. `ref` is what SQL must read and `name` is what the result shows;
// they part when an attribute is renamed, and the select list then needs an AS.
struct Col {
    Ref ref;
    std::string name;  // the name the result gives it
};

// A condition of a node below, to be written with the references its
// attributes have now.
struct Deferred {
    // Points into the syntax tree and does not own the condition, so the tree must live until the
    // statement has been written.
    const Condition* condition;
    // One reference per column the operand had when the selection was met, indexed by a value's
    // `column`. It is a copy because a later projection may drop or reorder `cols` while the
    // condition still counts by the old positions.
    std::vector<Ref> refs;
};

// What a node has become so far. A compound uses `op`, `text` and the names in `cols`; a block
// uses the remaining fields and has no statement text until `statementOf` writes it.
struct Sql {
    bool compound = false;
    Form op = Form::Union;  // of a compound
    std::string text;       // a compound's statement

    std::string from;
    std::vector<std::string> items;    // the names of FROM's items
    // Used to decide whether a bare column name is ambiguous. It follows what FROM offers and not
    // what the result keeps, so a projection leaves it alone, while a natural join lists a shared
    // column once.
    std::vector<std::string> visible;  // the columns FROM offers, each as often as it does
    // Empty when FROM is a subquery, a join, a product or a division's result. While it is set,
    // the table can be given another alias in place instead of being wrapped in a subquery.
    std::string table;                 // FROM is this one table (under the name items[0])
    bool commas = false;               // FROM lists items with commas
    bool joins = false;                // FROM holds a JOIN
    std::vector<Deferred> where;
    // Text with item names already fixed in it, which a later rename cannot adjust. Division fills
    // this and leaves `table` empty, so that renaming its result goes through a subquery.
    std::vector<std::string> written;  // further conditions, written already
    std::vector<Col> cols;
    // Permits `SELECT *`. Anything that changes the choice, order or names of the columns must
    // clear it, or the star would bring back the table's own columns.
    bool plain = true;  // cols are FROM's own columns, in order, under their own names
};

std::string comparisonText(Comparison op) {
    switch (op) {
        case Comparison::Equal:
            return "=";
        case Comparison::NotEqual:
            return "<>";
        case Comparison::GreaterEqual:
            return ">=";
        case Comparison::LessEqual:
            return "<=";
        case Comparison::Greater:
            return ">";
        default:
            return "<";
    }
}

// The names of `cols`, made unique where they repeat (the later ones by the
// item they come from, then by a number).
std::vector<std::string> uniqueNames(const std::vector<Col>& cols) {
    std::vector<std::string> names;
    for (const Col& c : cols) {
        names.push_back(c.name);
    }
    // Names are settled from left to right, each compared with those before it, so the first
    // holder keeps its name. With `sid` from student and twice from enrolled, the second becomes
    // `enrolled.sid`; the third tries that, finds it taken, and becomes `sid_2`.
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (int n = 1;; ++n) {
            bool taken = false;
            for (std::size_t j = 0; j < i; ++j) {
                taken = taken || names[j] == names[i];
            }
            if (!taken) {
                break;
            }
            names[i] = n == 1 ? cols[i].ref.item + "." + cols[i].name
                              : cols[i].name + "_" + std::to_string(n);
        }
    }
    return names;
}

// Turns a checked tree into SQL from the leaves up: `node` calls itself on the operands and passes
// their `Sql` values to the method for the operator. Blocks stay unwritten as long as possible,
// because a wrapped block can no longer be extended in place.
class Writer {
  public:
    // DISTINCT gives the result the set meaning of the algebra, since projections leave duplicates
    // in their block. The outermost columns may repeat a name, as no query reads them by name.
    std::string statement(const Node& root) { return statementOf(node(root), true, false) + ";"; }

  private:
    // The counter runs through the whole statement, so nested subqueries get different generated
    // names: t1, then t2, and so on.
    std::string fresh() {
        std::string name = "t";
        name += std::to_string(++named_);
        return name;
    }

    static std::string refText(const Ref& r, bool qualify) {
        return qualify ? quotedIf(r.item) + "." + quotedIf(r.column) : quotedIf(r.column);
    }
    // A reference in the select list or WHERE of `s`: qualified where its
    // column's name alone would not tell which item it is of.
    static bool qualifies(const Sql& s, const Ref& r) {
        // With student(sid, name) and enrolled(sid, cid) in one product, `sid` is offered twice
        // and gets qualified, while `name` stays bare. After a natural join of the two, `sid` is
        // offered once and stays bare as well.
        return s.items.size() > 1 && std::count(s.visible.begin(), s.visible.end(), r.column) != 1;
    }

    // How a condition names its attributes: each qualified (ON), or as the
    // statement of `within` needs (WHERE).
    struct Naming {
        // Null stands for an ON clause, where every reference is qualified. Otherwise it points at
        // the block being written, which must outlive this object.
        const Sql* within = nullptr;
        std::string operator()(const Ref& r) const {
            return refText(r, within == nullptr || qualifies(*within, r));
        }
    };

    static std::string valueText(const Value& v, const std::vector<Ref>& refs, const Naming& naming,
                                 bool integers) {
        switch (v.kind) {
            case Value::Kind::Attribute:
                // `column` is a position in the operand's columns, so `refs` must be in the order
                // the condition was checked against.
                return naming(refs[static_cast<std::size_t>(v.column)]);
            case Value::Kind::Integer:
                return std::to_string(v.number);
            default:
                // A quoted value that reads as an integer is written as a number when the
                // comparison is one of integers; otherwise it stays text. The flag belongs to the
                // whole comparison, so both sides are treated alike.
                return integers && v.readsAsInteger ? std::to_string(v.number)
                                                    : textLiteral(v.text);
        }
    }

    // `c` written with `refs`; `outer` is how tightly the context binds
    // (0: or, 1: and, 2: not), so that parentheses go only where needed.
    static std::string conditionText(const Condition& c, const std::vector<Ref>& refs,
                                     const Naming& naming, int outer = 0) {
        switch (c.kind) {
            case Condition::Kind::Not:
                // Level 2 is above both AND and OR, so either gets parentheses under NOT. A
                // comparison needs none: SQL reads `NOT a = 1` as `NOT (a = 1)`.
                return "NOT " + conditionText(*c.first, refs, naming, 2);
            case Condition::Kind::And:
            case Condition::Kind::Or: {
                int level = c.kind == Condition::Kind::And ? 1 : 0;
                std::string text = conditionText(*c.first, refs, naming, level) +
                                   (level == 1 ? " AND " : " OR ") +
                                   conditionText(*c.second, refs, naming, level);
                // An OR (level 0) inside an AND (outer 1) is wrapped, giving `(a = 1 OR b = 2) AND
                // c = 3`. An AND inside an OR binds tighter already, and equal levels can be
                // regrouped without changing the result.
                return level < outer ? "(" + text + ")" : text;
            }
            default:
                return valueText(c.left, refs, naming, c.integers) + " " +
                       comparisonText(c.comparison) + " " +
                       valueText(c.right, refs, naming, c.integers);
        }
    }

    // The statement of a block or a compound. `distinct`: a block says
    // SELECT DISTINCT (a compound's members need not). `unique`: its columns
    // get names of their own, for a subquery read by name.
    std::string statementOf(const Sql& s, bool distinct, bool unique) const {
        // Both flags are ignored here: UNION, EXCEPT and INTERSECT drop duplicates themselves, and
        // the column names were settled when the compound was built.
        if (s.compound) {
            return s.text;
        }
        Naming naming{&s};
        std::vector<std::string> names = unique ? uniqueNames(s.cols) : std::vector<std::string>();
        bool star = s.plain;
        if (unique) {
            // A star passes on FROM's own column names. If making the names unique changed one of
            // them, such as a second `sid`, the list has to be spelled out so that the AS can be
            // written.
            for (std::size_t i = 0; star && i < s.cols.size(); ++i) {
                star = names[i] == s.cols[i].ref.column;
            }
        }
        std::string text = distinct ? "SELECT DISTINCT " : "SELECT ";
        if (star) {
            text += "*";
        } else {
            for (std::size_t i = 0; i < s.cols.size(); ++i) {
                const Col& c = s.cols[i];
                const std::string& name = unique ? names[i] : c.name;
                text += i == 0 ? "" : ", ";
                text += naming(c.ref);
                // The comparison is with the source column, because that is the name SQL gives the
                // output when there is no AS.
                if (name != c.ref.column) {
                    text += " AS " + quotedIf(name);
                }
            }
        }
        text += " FROM " + s.from;
        std::vector<std::string> conditions = s.written;
        for (const Deferred& d : s.where) {
            // The conditions are strung together with AND below, so each is written in an AND
            // context. Passing 0 would leave a top-level OR bare, and `a OR b AND c` would be read
            // as `a OR (b AND c)`.
            conditions.push_back(conditionText(*d.condition, d.refs, naming, 1));
        }
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            text += i == 0 ? " WHERE " : " AND ";
            text += conditions[i];
        }
        return text;
    }

    // `s` as one item of a FROM, under the name `item`.
    Sql subquery(const Sql& s, const std::string& item) {
        // The new block starts from the defaults: no pending conditions, no table and `plain`
        // true. The conditions of `s` are now inside the parentheses and must not be repeated
        // outside.
        Sql b;
        // Must be the same names that `statementOf` writes when asked for unique ones, since the
        // outer query reads the columns by them. Both come from `uniqueNames` on the same columns.
        std::vector<std::string> names =
            s.compound ? std::vector<std::string>() : uniqueNames(s.cols);
        b.from = "(";
        b.from += statementOf(s, !s.compound, true);
        b.from += ") AS ";
        b.from += quotedIf(item);
        b.items = {item};
        for (std::size_t i = 0; i < s.cols.size(); ++i) {
            std::string name = s.compound ? s.cols[i].name : names[i];
            // Columns keep their number and order, so the positions held in a node's `picked` and
            // `leftKeys` remain valid after wrapping.
            b.cols.push_back({{item, name}, name});
            b.visible.push_back(name);
        }
        return b;
    }

    // A compound has no FROM or WHERE to extend, so it becomes a subquery first. Operators that
    // add conditions or read column references rely on this.
    Sql block(Sql s) {
        if (s.compound) {
            return subquery(s, fresh());
        }
        return s;
    }

    // True when both sides use an item name, as in a relation joined with itself. One FROM holding
    // the name twice could not tell the two apart.
    static bool shares(const Sql& a, const Sql& b) {
        for (const std::string& item : b.items) {
            if (std::find(a.items.begin(), a.items.end(), item) != a.items.end()) {
                return true;
            }
        }
        return false;
    }

    // Compares the source columns and not the shown names, because NATURAL JOIN matches by the
    // names SQL itself sees in FROM.
    static bool uniqueColumns(const Sql& s) {
        for (std::size_t i = 0; i < s.cols.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (s.cols[i].ref.column == s.cols[j].ref.column) {
                    return false;
                }
            }
        }
        return true;
    }

    // The FROM of `b`, with its conditions, added to `a`'s after `joint`.
    Sql combined(Sql a, const Sql& b, const std::string& joint) {
        a.from += joint + b.from;
        a.items.insert(a.items.end(), b.items.begin(), b.items.end());
        a.visible.insert(a.visible.end(), b.visible.begin(), b.visible.end());
        // FROM is no longer a single table, so a later rename must not swap its alias in place.
        a.table.clear();
        // Conditions of both sides move to the common WHERE. For products and inner joins,
        // filtering afterwards gives the same rows as filtering each operand first. The references
        // stay valid because callers have already wrapped an operand whose item names clash.
        a.where.insert(a.where.end(), b.where.begin(), b.where.end());
        a.written.insert(a.written.end(), b.written.begin(), b.written.end());
        a.cols.insert(a.cols.end(), b.cols.begin(), b.cols.end());
        a.plain = a.plain && b.plain;
        a.commas = a.commas || b.commas;
        a.joins = a.joins || b.joins;
        return a;
    }

    Sql product(Sql a, Sql b) {
        // A right side holding a JOIN is wrapped too. SQLite reads commas and JOINs from left to
        // right, so in `a, b NATURAL JOIN c` the columns of `a` would take part in the match.
        if (shares(a, b) || b.joins) {
            // For student times student this gives `student, (SELECT DISTINCT * FROM student) AS
            // t1`.
            b = subquery(b, fresh());
        }
        Sql result = combined(std::move(a), b, ", ");
        result.commas = true;
        return result;
    }

    // The operands of a JOIN: each a FROM that SQL reads as one operand.
    void joinOperands(Sql& a, Sql& b, bool natural) {
        // In standard SQL a JOIN binds tighter than a comma, so `a, b JOIN c` would join `b`
        // alone. NATURAL JOIN also matches FROM's real column names, so a projection, a renaming
        // or a repeated name must first take effect in a subquery.
        if (a.commas || (natural && (!a.plain || !uniqueColumns(a)))) {
            a = subquery(a, fresh());
        }
        // JOIN groups to the left, so a right operand of several items would be regrouped: `a JOIN
        // b JOIN c` means `(a JOIN b) JOIN c`. The left operand may keep its joins for the same
        // reason.
        if (b.items.size() > 1 || shares(a, b) || (natural && (!b.plain || !uniqueColumns(b)))) {
            b = subquery(b, fresh());
        }
    }

    Sql naturalJoin(const Node& n, Sql a, Sql b) {
        // With no shared attribute a natural join is the plain product, and the comma form can
        // still be extended without wrapping.
        if (n.leftKeys.empty()) {
            return product(std::move(a), std::move(b));
        }
        joinOperands(a, b, true);
        // Taken before `combined`, which moves `a` away and would list every column of both sides.
        // For student(sid, name) and enrolled(sid, cid), `picked` holds position 1 of enrolled, so
        // the result is sid, name, cid, with sid read from student.
        std::vector<Col> cols = a.cols;
        for (std::size_t c : n.picked) {
            cols.push_back(b.cols[c]);
        }
        // The columns the operands share are offered once.
        std::vector<std::string> visible = a.visible;
        for (std::size_t c : n.picked) {
            visible.push_back(b.cols[c].ref.column);
        }
        Sql result = combined(std::move(a), b, " NATURAL JOIN ");
        result.cols = std::move(cols);
        result.visible = std::move(visible);
        result.joins = true;
        return result;
    }

    Sql thetaJoin(const Node& n, Sql a, Sql b) {
        joinOperands(a, b, false);
        // Collected after `joinOperands`, since wrapping changes the item and possibly the column
        // names. The condition counts through the left columns and then the right ones, so the
        // order of the two loops matters.
        std::vector<Ref> refs;
        for (const Col& c : a.cols) {
            refs.push_back(c.ref);
        }
        for (const Col& c : b.cols) {
            refs.push_back(c.ref);
        }
        std::string on = " ON " + conditionText(*n.condition, refs, Naming{});
        Sql result = combined(std::move(a), b, " JOIN ");
        // The ON text goes after the right operand, so in a chain of joins it follows its own
        // JOIN. Conditions brought along from the operands go to WHERE instead.
        result.from += on;
        result.joins = true;
        return result;
    }

    // r / s: the tuples of r's quotient columns for which no tuple of s is
    // missing from r.
    Sql division(const Node& n, const Sql& r, const Sql& s) {
        // Gives an operand a chosen name. An untouched table needs just an alias; anything with
        // conditions, changed columns or more than one item goes into a subquery.
        auto item = [&](const Sql& q, const std::string& name) {
            if (!q.compound && !q.table.empty() && q.where.empty() && q.written.empty() &&
                q.plain) {
                Sql named = q;
                named.from = quotedIf(q.table) + " AS " + quotedIf(name);
                named.items = {name};
                for (Col& c : named.cols) {
                    c.ref.item = name;
                }
                return named;
            }
            return subquery(q, name);
        };
        // The dividend is read twice, as the candidate and as the row looked up, so it needs two
        // names besides the divisor's.
        std::string outer = fresh();
        std::string each = fresh();
        std::string again = fresh();
        Sql quotient = item(r, outer);
        Sql divisor = item(s, each);
        Sql inner = item(r, again);
        std::vector<std::string> equal;
        // `picked` holds the quotient's positions in `r`, and `leftKeys[k]` the position in `r`
        // that matches column k of `s`. The references are qualified because the three levels
        // share column names, and a bare one would bind to the innermost query.
        for (std::size_t c : n.picked) {
            equal.push_back(refText(inner.cols[c].ref, true) + " = " +
                            refText(quotient.cols[c].ref, true));
        }
        for (std::size_t k = 0; k < n.leftKeys.size(); ++k) {
            equal.push_back(refText(inner.cols[n.leftKeys[k]].ref, true) + " = " +
                            refText(divisor.cols[k].ref, true));
        }
        std::string matched = "SELECT * FROM " + inner.from + " WHERE ";
        for (std::size_t i = 0; i < equal.size(); ++i) {
            matched += i == 0 ? "" : " AND ";
            matched += equal[i];
        }
        Sql result;
        result.from = quotient.from;
        result.items = {outer};
        result.visible = quotient.visible;
        // For enrolled(sid, cid) divided by course(cid), the outer query takes a sid from t1, the
        // middle one seeks a course in t2, and the inner one looks in t3 for that sid with that
        // cid. A sid stays if no course lacks such a row. With an empty divisor nothing can be
        // missing, so every sid of the dividend stays.
        result.written = {"NOT EXISTS (SELECT * FROM " + divisor.from + " WHERE NOT EXISTS (" +
                          matched + "))"};
        for (std::size_t c : n.picked) {
            result.cols.push_back(quotient.cols[c]);
        }
        // FROM still offers the dividend's key columns as well, so a star would return too many.
        result.plain = false;
        return result;
    }

    // A member of a compound with operator `op`: as it is when SQL reads
    // it so, else as a subquery.
    std::string member(const Sql& s, Form op, bool right) {
        if (!s.compound) {
            // The compound removes duplicates, so its members go without DISTINCT. SQL takes the
            // column names from the left member, which is why only that one has its names made
            // unique.
            return statementOf(s, false, !right);
        }
        // A left operand with the same operator can be continued flat. On the right that holds for
        // UNION and INTERSECT but not for EXCEPT: with a, b and c all {1}, `a - (b - c)` is {1},
        // whereas the flat form, read as `(a - b) - c`, is empty.
        bool flat = s.op == op && (!right || op != Form::Difference);
        if (flat) {
            return s.text;
        }
        // Mixed operators are nested because engines differ on precedence: standard SQL binds
        // INTERSECT tighter, while SQLite goes from left to right.
        return "SELECT * FROM (" + s.text + ") AS " + quotedIf(fresh());
    }

    Sql compound(const Node& n, const Sql& a, const Sql& b) {
        static constexpr std::string_view kWords[] = {" UNION ", " EXCEPT ", " INTERSECT "};
        std::string_view word = n.form == Form::Union        ? kWords[0]
                                : n.form == Form::Difference ? kWords[1]
                                                             : kWords[2];
        Sql result;
        result.compound = true;
        result.op = n.form;
        result.text = member(a, n.form, false) + std::string(word) + member(b, n.form, true);
        // These must agree with the names `member` wrote for the left operand, since a later
        // subquery reads the compound's columns by them.
        std::vector<std::string> names =
            a.compound ? std::vector<std::string>() : uniqueNames(a.cols);
        for (std::size_t i = 0; i < a.cols.size(); ++i) {
            std::string name = a.compound ? a.cols[i].name : names[i];
            // The item is empty because a compound has no FROM. Such a reference is not fit for
            // writing until `subquery` has replaced it.
            result.cols.push_back({{"", name}, name});
        }
        return result;
    }

    Sql rename(const Node& n, Sql s) {
        if (!n.relation.empty()) {
            std::string item(n.relation);
            // A single table is renamed by changing its alias, even when selections or projections
            // were already added to the block. Renaming student to s gives `student AS s`, and
            // going back to the table's own name drops the AS.
            if (!s.compound && !s.table.empty()) {
                std::string old = s.items[0];
                s.from = quotedIf(s.table) + (s.table == item ? "" : " AS " + quotedIf(item));
                s.items = {item};
                for (Col& c : s.cols) {
                    c.ref.item = item;
                }
                // Selections made before the rename still hold the old item name, which FROM no
                // longer offers, so their references must follow the alias.
                for (Deferred& d : s.where) {
                    for (Ref& r : d.refs) {
                        r.item = r.item == old ? item : r.item;
                    }
                }
            } else {
                s = subquery(s, item);
            }
        }
        // Matters when only attributes are renamed: a compound has not been wrapped by then, and
        // its columns need an item to be read from.
        s = block(std::move(s));
        for (std::size_t c = 0; c < s.cols.size(); ++c) {
            // Only the shown name changes; `ref` keeps the source column, so `sid` renamed to `id`
            // is written `sid AS id`. Earlier conditions go on reading `sid`.
            if (s.cols[c].name != n.schema[c].name) {
                s.cols[c].name = n.schema[c].name;
                s.plain = false;
            }
        }
        return s;
    }

    // Expects the schemas, positions and conditions that `check` fills in; nothing is checked
    // again here.
    Sql node(const Node& n) {
        if (n.kind == Node::Kind::Name) {
            Sql s;
            s.from = quotedIf(n.token);
            s.items = {std::string(n.token)};
            s.table = std::string(n.token);
            for (const Column& c : n.schema) {
                s.cols.push_back({{s.items[0], c.name}, c.name});
                s.visible.push_back(c.name);
            }
            return s;
        }
        if (n.unary()) {
            Sql s = node(*n.operands[0]);
            // Handled before `block`, because `rename` gives a compound the new relation's name
            // directly. Wrapping first would add a needless subquery under a generated name.
            if (n.form == Form::Rename) {
                return rename(n, std::move(s));
            }
            s = block(std::move(s));
            if (n.form == Form::Select) {
                std::vector<Ref> refs;
                for (const Col& c : s.cols) {
                    refs.push_back(c.ref);
                }
                // Selections one above another pile up here and are joined with AND. The condition
                // stays in the node, and only the references are moved into the block.
                s.where.push_back({n.condition.get(), std::move(refs)});
                return s;
            }
            std::vector<Col> cols;
            // Narrows the select list and leaves FROM and WHERE alone, so earlier conditions may
            // still use a dropped column. Duplicates that arise are removed by the DISTINCT or the
            // set operator that finally encloses the block.
            for (std::size_t c : n.picked) {
                cols.push_back(s.cols[c]);
            }
            s.plain = false;
            s.cols = std::move(cols);
            return s;
        }
        Sql a = node(*n.operands[0]);
        Sql b = node(*n.operands[1]);
        switch (n.form) {
            case Form::Union:
            case Form::Difference:
            case Form::Intersection:
                return compound(n, a, b);
            case Form::Product:
                return product(block(std::move(a)), block(std::move(b)));
            case Form::Join:
                return n.condition ? thetaJoin(n, block(std::move(a)), block(std::move(b)))
                                   : naturalJoin(n, block(std::move(a)), block(std::move(b)));
            default:
                // Division receives its operands without `block`, since it wraps a compound itself
                // under the names its inner queries use.
                return division(n, a, b);
        }
    }

    int named_ = 0;
};

}  // namespace

// A new writer for each call, so generated names start at t1 again and the same tree gives the
// same numbering.
std::string sqlOf(const Node& root) {
    return Writer().statement(root);
}

}  // namespace course
