// How a literal token of INSERT INTO ... VALUES FROM ( ... ) and of UPDATE's
// SET list fits the column it is meant for.
//
// An INTEGER column takes an unquoted token exactly as typed (no test that it
// is a number); a column of any other type takes a quoted token and stores
// the text inside its quotes (literalText, condition.h).
#pragma once

#include <string_view>

#include "language/condition.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/short_bytes.h"

struct LiteralValue {
    std::string_view text;      // what the column stores; a view into the token
    std::string_view mismatch;  // the type-mismatch message; empty when the token fits
};

// Inline: INSERT calls it for every value of every line it reads.
inline LiteralValue literalFor(std::string_view columnType, std::string_view token) {
    bool quoted = token.starts_with('"');
    if (sameText(columnType, grammar::kInteger)) {
        return quoted ? LiteralValue{{}, msg::kInsertedString} : LiteralValue{token, {}};
    }
    return quoted ? LiteralValue{literalText(token), {}} : LiteralValue{{}, msg::kInsertedInteger};
}
