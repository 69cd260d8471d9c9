// The course algebra's expressions as a tree, and the reading of their
// tokens into it.
//
// Grammar (tokens apart, as everywhere in the language; each operator has an
// ASCII word and a symbol, store/grammar.h's grammar::course):
//
//   expression := intersecting { ( + | - ) intersecting }
//   intersecting := multiplying { & multiplying }
//   multiplying := unary { ( * | join [ ( condition ) ] | / ) unary }
//   unary      := select ( condition ) unary
//               | project ( names ) unary
//               | rename [ relation ] [ ( names ) ] unary
//               | name | ( expression )
//   condition  := conjunction { or conjunction }
//   conjunction := negation { and negation }
//   negation   := not negation | ( condition ) | value comparison value
//   value      := attribute | relation.attribute | "text" | integer
//
// `join ( ... )` is a join on a condition when an operand follows its ")",
// and a natural join with a parenthesised operand otherwise; the names of
// `rename name ( ... )` likewise. A renaming list holds new names for every
// attribute in order, or `new <- old` pairs for some.
//
// Reading checks only the form: what names mean is settled when the tree
// is checked against the catalogue (course_algebra.h). A form that is not
// right is refused with a message and a caret under the token
// (course_error.h); nesting deeper than kMaxNesting is refused as in the
// language's own expressions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/course_error.h"
#include "language/token_list.h"
#include "store/grammar.h"
#include "store/relation.h"

namespace course {

using grammar::Comparison;
using grammar::Form;

// One side of a comparison.
struct Value {
    enum class Kind { Attribute, Integer, Text };
    Kind kind = Kind::Attribute;
    std::string_view token;
    std::string text;         // Text: the literal's text; Integer: the number as written
    std::int32_t number = 0;  // Integer, and a Text that reads as one
    bool readsAsInteger = false;
    int column = -1;  // Attribute: its place in the attributes the condition reads (once checked)
};

struct Condition {
    enum class Kind { Compare, And, Or, Not };
    Kind kind = Kind::Compare;
    std::string_view token;  // the comparison or the connective
    Comparison comparison = Comparison::Equal;
    Value left;
    Value right;
    std::unique_ptr<Condition> first;   // And, Or, Not
    std::unique_ptr<Condition> second;  // And, Or
    bool integers = false;              // Compare, once checked: as integers, not texts
    std::size_t height = 1;             // of the tree below and with it
};

// A column of an expression's result: its attribute (name, type, length, key
// flag) and the relations it came from, which may qualify its name.
struct Column {
    std::string name;
    std::string type;
    int length = 0;
    bool key = false;
    std::vector<std::string> from;
    bool integer() const { return type == grammar::kInteger; }
};
using Schema = std::vector<Column>;

struct Node {
    enum class Kind { Name, Operator };
    Kind kind = Kind::Name;
    Form form = Form::Select;              // Operator
    std::string_view token;                // the name, the keyword or the operator
    std::string_view relation;             // rename: the new relation name, or empty
    std::vector<std::string_view> names;   // project: its list; rename: the new names
    std::vector<std::string_view> olds;    // rename by `new <- old`: the old names, as `names`
    std::unique_ptr<Condition> condition;  // select, and a join on a condition
    TokenList list;  // the tokens between the parentheses (condition or names)
    std::vector<std::unique_ptr<Node>> operands;  // one (select, project, rename) or two
    std::size_t height = 1;                       // of the tree below and with it

    // Filled in by the check: what the result holds; for project, the
    // columns it keeps; for a join, the shared columns of each side; for
    // division, the quotient's columns of the dividend and the dividend's
    // columns of the divisor's attributes.
    Schema schema;
    const Relation* named = nullptr;  // a name: the catalogue's relation
    std::vector<std::size_t> picked;
    std::vector<std::size_t> leftKeys;
    std::vector<std::size_t> rightKeys;
    bool isTheta() const { return form == Form::Join && condition != nullptr; }
    bool unary() const { return operands.size() == 1; }
};

// Reads the expression at the start of `tokens`, which must end with the
// final ";" right after it. Refuses the statement on a form that is not
// right, with a caret in `statement`.
std::unique_ptr<Node> readExpression(TokenList tokens, const Statement& statement);

// A token that reads as an integer as the course algebra writes one: an
// optional sign and digits, nothing else, within 32 bits.
std::optional<std::int32_t> wholeInteger(std::string_view text);

// True for a token the course algebra reserves: an operator, a connective,
// a parenthesis or ";". Nothing else can name a relation in an expression.
bool reserved(std::string_view token);

}  // namespace course
