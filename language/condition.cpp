// Condition evaluation; see condition.h.
#include "language/condition.h"

#include <string>
#include <utility>

#include "engine/command_text.h"
#include "engine/statement_error.h"
#include "language/evaluation_observer.h"
#include "store/grammar.h"
#include "store/interrupt.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/short_bytes.h"

namespace {

using grammar::Comparison;

std::int32_t integerOrRefuse(std::string_view text) {
    std::optional<std::int32_t> value = readInteger(text);
    if (!value) {
        // The dereference below relies on refuseWith not returning, since `value` is empty here.
        refuseWith(msg::kCompareNotNumber, text);
    }
    return *value;
}

bool holds(Comparison ordering, std::int32_t left, std::int32_t right) {
    switch (ordering) {
        case Comparison::GreaterEqual:
            return left >= right;
        case Comparison::LessEqual:
            return left <= right;
        case Comparison::Greater:
            return left > right;
        // Stands for Less. Equality operators must not get here, or they would be evaluated as
        // `<`; chooseTuples handles them in its own branch before calling this.
        default:
            return left < right;
    }
}

}  // namespace

// Works in three steps: skip white space and one sign, gather digits, then apply the sign and
// check the range. Reading stops at the first character that is no digit, so " -12ab" gives -12.
std::optional<std::int32_t> readInteger(std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end && isWhiteSpace(*at)) {
        ++at;
    }
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* digits = at;
    // Nine digits fit in 32 bits whatever they are: the usual number is read
    // without a test for overflow, in the narrow arithmetic a WebAssembly
    // build does best; a longer one goes on in 64 bits, tested.
    constexpr std::ptrdiff_t kSafeDigits = 9;
    // Nine digits give at most 999999999, which `head` holds without wrapping. Shorter text ends
    // the loop at its own end.
    const char* safeEnd = end - at > kSafeDigits ? at + kSafeDigits : end;
    std::uint32_t head = 0;
    for (; at < safeEnd && isDigit(*at); ++at) {
        head = head * 10 + static_cast<std::uint32_t>(*at - '0');
    }
    std::int64_t value = head;
    for (; at < end && isDigit(*at); ++at) {
        value = value * 10 + (*at - '0');
        // Tested after each digit, so `value` is at most 2147483648 before the next multiplication
        // and cannot overflow 64 bits however long the text is. That bound is one above the
        // largest positive result because the sign is not applied yet: -2147483648 has to get
        // through.
        if (value > std::int64_t{2147483648}) {
            return std::nullopt;
        }
    }
    // No digit was consumed, as for "", "+" or "abc".
    if (at == digits) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    // Catches the one value the loop lets through too generously: "2147483648" is refused here,
    // while "-2147483648" is already negative and is returned.
    if (value > std::int64_t{2147483647}) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<RowList> chooseTuples(TokenList tokens, const Relation& relation,
                                    EvaluationObserver* watcher) {
    if (watcher != nullptr) {
        watcher->conditionStarted(tokens, relation);
    }
    // Guards the reads of tokens 0 to 2 below. Tokens after the third are not looked at.
    if (!tokens.hasAtLeast(3)) {
        refuse(msg::kShortCondition);
    }
    int leftIndex = relation.attributeIndex(tokens.at(0));
    if (leftIndex < 0) {
        out().write(msg::kNoSuchAttribute);  // no line break
        refusePrinted(std::string(msg::kNoSuchAttribute));
    }
    const grammar::ComparisonWord* named = grammar::comparisonNamed(tokens.at(1));
    std::string_view rightToken = tokens.at(2);
    // The right token is tried as an attribute name first; only when that finds nothing (a
    // negative index) is it read as a literal.
    int rightIndex = relation.attributeIndex(rightToken);
    const auto& attributes = relation.attributeList();
    const Attribute& left = attributes[static_cast<std::size_t>(leftIndex)];
    const Attribute* right =
        rightIndex >= 0 ? &attributes[static_cast<std::size_t>(rightIndex)] : nullptr;

    // Checked after the left operand, so an unknown attribute is refused even when the operator is
    // unknown too. The callers differ on nullopt: condition() keeps every tuple, UPDATE and DELETE
    // report a syntax error.
    if (named == nullptr) {
        return std::nullopt;
    }
    const Comparison op = named->comparison;
    const bool ordering = named->ordering;
    // Depends on the column types alone, so it fails for a relation without tuples as well. A
    // literal has no type to test here; its text is read in the ordering loop.
    if (ordering && (left.typeRef() != grammar::kInteger ||
                     (right != nullptr && right->typeRef() != grammar::kInteger))) {
        failFatal(msg::kNotInteger);
    }

    std::string_view literal = right == nullptr ? literalText(rightToken) : std::string_view();
    std::size_t tuples = relation.tupleCount();
    const CellColumn& leftCells = left.column();
    const CellColumn* rightCells = right != nullptr ? &right->column() : nullptr;
    RowList rows;

    // Each loop reads the left column's cells in order (CellColumn::read),
    // a slice at a time with a poll before each.
    if (!ordering) {
        // One flag serves both operators: a tuple is kept when "texts are the same" equals
        // `wantEqual`, so != keeps exactly the tuples that == leaves out. Being text comparison,
        // "07" and "7" differ here, though the ordering operators read both as 7.
        bool wantEqual = op == Comparison::Equal;
        // A loop of its own for a literal, the usual case, so that nothing
        // but the left cells and the text stays live in it.
        leftCells.read(0, [&](auto leftReader) {
            forEachSlice(tuples, [&](std::size_t begin, std::size_t end) {
                if (rightCells == nullptr) {
                    for (std::size_t i = begin; i < end; ++i) {
                        // next() must be called once for each `i`, kept or not, or the reader
                        // would fall out of step with the index being stored.
                        if (sameText(leftReader.next(), literal) == wantEqual) {
                            rows.push_back(static_cast<std::uint32_t>(i));
                        }
                    }
                    // Leaves only this slice's lambda; the following slices still run.
                    return;
                }
                for (std::size_t i = begin; i < end; ++i) {
                    if (sameText(leftReader.next(), (*rightCells)[i]) == wantEqual) {
                        rows.push_back(static_cast<std::uint32_t>(i));
                    }
                }
            });
        });
        if (watcher != nullptr) {
            watcher->conditionChose(rows.size());
        }
        return rows;
    }

    // Filled at the first tuple and reused for the rest. With no tuples the literal is never read,
    // so a text that is no number is refused only when there is something to compare it with.
    std::optional<std::int32_t> literalValue;
    leftCells.read(0, [&](auto leftReader) {
        forEachSlice(tuples, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                // The left cell is read before the right side, so when both are unreadable the
                // refusal names the left one.
                std::int32_t l = integerOrRefuse(leftReader.next());
                std::int32_t r = 0;
                if (rightCells != nullptr) {
                    r = integerOrRefuse((*rightCells)[i]);
                } else {
                    if (!literalValue) {
                        literalValue = integerOrRefuse(literal);
                    }
                    r = *literalValue;
                }
                // With left cells 5, 12 and 7 and the condition `> 6`, indexes 1 and 2 are stored.
                if (holds(op, l, r)) {
                    rows.push_back(static_cast<std::uint32_t>(i));
                }
            }
        });
    });
    // Reached only when every tuple was compared; a refusal in the loop ends the statement before
    // the observer hears of a count.
    if (watcher != nullptr) {
        watcher->conditionChose(rows.size());
    }
    return rows;
}

Relation condition(TokenList tokens, const Relation& relation, EvaluationObserver* observer) {
    std::optional<RowList> rows = chooseTuples(tokens, relation, observer);
    if (!rows) {
        // An unknown operator gives back a copy of the whole relation, unlike an empty row list,
        // which goes on to withRows and keeps no tuple.
        return relation;
    }
    return relation.withRows(*rows);
}
