// The condition evaluator behind "select", and behind the WHERE clause of
// UPDATE and DELETE.
//
// A condition is one comparison: an attribute of the relation, one of the
// operators == != >= <= > <, and a second attribute of the same relation or a
// literal ("quoted" text; any other token that names no attribute stands for
// the empty text). == and != compare texts exactly; the ordering operators
// read both sides as 32-bit integers and need INTEGER attributes.
//
// Errors end the statement: an ordering operator on a non-INTEGER attribute
// is fatal ("Attribute type is not an INTEGER."); a condition of fewer than
// three tokens, a left operand that names no attribute, and a value that
// cannot be read as an integer are refused with a message. Neither function
// changes the relation it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/token_list.h"
#include "store/relation.h"

class EvaluationObserver;

// The tuples of `relation`, in order, for which the comparison holds; every
// tuple for an operator token that is none of the six. `observer` (the
// engine's, when it has one) is told of the condition and of what it chose.
Relation condition(TokenList tokens, const Relation& relation,
                   EvaluationObserver* observer = nullptr);

// The indexes of the tuples for which the comparison holds, ascending;
// nullopt when the operator token is none of the six (nothing is chosen).
std::optional<RowList> chooseTuples(TokenList tokens, const Relation& relation,
                                    EvaluationObserver* observer);

// The text of a literal token: what stands between its opening double quote
// and its last double quote (everything after the opening quote when it is the
// only one); the empty text for a token that does not begin with a quote.
inline std::string_view literalText(std::string_view token) {
    if (token.empty() || token.front() != '"') {
        return std::string_view();
    }
    // Most tokens end with their last quote: found without a search.
    std::size_t last =
        token.size() > 1 && token.back() == '"' ? token.size() - 1 : token.rfind('"');
    return last == 0 ? token.substr(1) : token.substr(1, last - 1);
}

// Reads `text` as std::stoi would: leading white space, an optional sign and
// at least one digit, ignoring what follows; nullopt when there are no digits
// or the number does not fit in 32 bits.
std::optional<std::int32_t> readInteger(std::string_view text);
