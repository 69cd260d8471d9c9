// Literal values for columns; see literal_value.h.
#include "language/literal_value.h"

#include "language/condition.h"
#include "store/grammar.h"
#include "store/messages.h"

// Callers must test mismatch, not text, to learn whether the token fits: "" in a non-INTEGER
// column fits and yields empty text.
LiteralValue literalFor(std::string_view columnType, std::string_view token) {
    bool quoted = token.starts_with('"');
    if (columnType == grammar::kInteger) {
        return quoted ? LiteralValue{{}, msg::kInsertedString} : LiteralValue{token, {}};
    }
    return quoted ? LiteralValue{literalText(token), {}} : LiteralValue{{}, msg::kInsertedInteger};
}
