// How a literal token of INSERT INTO ... VALUES FROM ( ... ) and of UPDATE's
// SET list fits the column it is meant for.
//
// An INTEGER column takes an unquoted token exactly as typed (no test that it
// is a number); a column of any other type takes a quoted token and stores
// the text inside its quotes (literalText, condition.h).
#pragma once

#include <string_view>

struct LiteralValue {
    std::string_view text;      // what the column stores; a view into the token
    std::string_view mismatch;  // the type-mismatch message; empty when the token fits
};

LiteralValue literalFor(std::string_view columnType, std::string_view token);
