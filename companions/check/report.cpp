// Reports of a check; see report.h.
#include "companions/check/report.h"

#include <algorithm>
#include <cstdio>

#include "companions/check/messages.h"
#include "store/messages.h"

namespace m = msg::check;

namespace {

// Turns the outcome of a comparison into report text: a verdict, then, if a differing database was
// found, that database as script lines, both results as tables and the tuples that differ.
// describeCheck picks the verdict and leaves the rest to describeCounterexample, which gets the
// differences in three groups from differenceLines. Tables are built from string views, so the
// relations and differences must outlive the call. No state is kept between calls: Style decides
// on colour codes and Labels names the two sides.
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kRed = "\033[31m";
constexpr std::string_view kOff = "\033[0m";
constexpr std::size_t kMostTuplesShown = 20;

std::string coloured(std::string_view text, std::string_view colour, const Style& style) {
    if (!style.colour) {
        return std::string(text);
    }
    std::string out(colour);
    out += text;
    out += kOff;
    return out;
}

// Columns on a terminal: one per character, not per byte.
std::size_t widthOf(std::string_view text) {
    // A UTF-8 continuation byte looks like 10xxxxxx, and the mask 0xC0 turns it into 0x80. Leaving
    // those out counts characters: "é" is the bytes C3 A9 and gives 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    // The subtraction is unsigned; `std::min` keeps it from wrapping when the text is wider than
    // `width`. Such a text comes back whole and unpadded.
    out.append(width - std::min(width, widthOf(text)), ' ');
    return out;
}

// The cells of a row, each padded to its column's width but the last
// (unless `padLast`: something follows on the line).
std::string rowText(const std::vector<std::string_view>& cells,
                    const std::vector<std::size_t>& widths, bool padLast) {
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) {
            line += " | ";
        }
        line +=
            c + 1 == cells.size() && !padLast ? std::string(cells[c]) : padded(cells[c], widths[c]);
    }
    return line;
}

std::vector<std::string_view> headerOf(const Relation& relation) {
    std::vector<std::string_view> names;
    for (const Attribute& a : relation.attributeList()) {
        names.push_back(a.nameRef());
    }
    return names;
}

std::string count(std::size_t n, std::string_view one, std::string_view many) {
    // No blank is added here or below, so the spacing comes from the message texts themselves.
    // Zero takes the plural word.
    if (n == 0) {
        return std::string(m::kNo) + std::string(many);
    }
    return std::to_string(n) + (n == 1 ? std::string(one) : std::string(many));
}

// "(a, b)", with the type words too when `typed`.
std::string attributesOf(const Relation& relation, bool typed) {
    std::string text = "(";
    for (const Attribute& a : relation.attributeList()) {
        // Before the first attribute the text is only the opening bracket, so a longer one means a
        // comma is due. No attributes give "()".
        if (text.size() > 1) {
            text += ", ";
        }
        text += a.nameRef();
        if (typed) {
            text += ' ';
            text += typeWord(a);
        }
    }
    return text + ")";
}

std::string differentAttributes(const Relation& query, const Relation& reference,
                                std::string_view head, const Labels& labels) {
    // If the names compare equal, lists of bare names could look alike and show no difference, so
    // the type words are added on both sides.
    bool typed = query.getAttributeNames() == reference.getAttributeNames();
    std::string text(head);
    text += attributesOf(query, typed);
    text += m::kIn;
    text += labels.queryLower;
    text += ", ";
    text += attributesOf(reference, typed);
    text += m::kIn;
    text += labels.referenceLower;
    text += ".\n";
    return text;
}

// A table: the header, a rule, then each row with its note after it (a
// line of `notes` may be empty), each line after `indent`.
std::string table(const std::vector<std::string_view>& header,
                  const std::vector<std::vector<std::string_view>>& rows,
                  const std::vector<std::string>& notes, std::string_view indent) {
    std::vector<std::size_t> widths;
    // A column is as wide as its widest cell or its name. Rows need at least as many cells as the
    // header, since `row[c]` is read unchecked. Header a, name with a row 12, x gives widths 2 and
    // 4 and the rule "---+-----".
    for (std::size_t c = 0; c < header.size(); ++c) {
        std::size_t width = widthOf(header[c]);
        for (const std::vector<std::string_view>& row : rows) {
            width = std::max(width, widthOf(row[c]));
        }
        widths.push_back(width);
    }
    // A single note is enough to pad the last column on all lines, so that the notes line up.
    bool noted = std::any_of(notes.begin(), notes.end(),
                             [](const std::string& note) { return !note.empty(); });
    auto line = [&](const std::vector<std::string_view>& cells, std::string_view note) {
        std::string text(indent);
        text += rowText(cells, widths, noted);
        if (!note.empty()) {
            text += "   ";
            text += note;
        }
        // Padding can leave blanks at the end, as in a row without a note when another has one.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text + '\n';
    };
    std::string text = line(header, {});
    text += indent;
    // "-+-" is as wide as the " | " of rowText, which puts the plus signs under the bars; change
    // the two together.
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c > 0) {
            text += "-+-";
        }
        text.append(widths[c], '-');
    }
    text += '\n';
    for (std::size_t r = 0; r < rows.size(); ++r) {
        text += line(rows[r], r < notes.size() ? notes[r] : std::string());
    }
    return text;
}

std::string andMore(std::size_t more, std::string_view indent) {
    if (more == 0) {
        return {};
    }
    std::string text(indent);
    text += m::kAndMore;
    text += ' ';
    text += count(more, m::kMoreTuple, m::kMoreTuples);
    return text + '\n';
}

// Gives one group of the differences, chosen by which sides have the tuple, under its heading;
// empty when the group has no tuples.
std::string differenceLines(const std::vector<TupleCount>& differences,
                            const std::vector<std::string_view>& header, bool wantQuery,
                            bool wantReference, const Labels& labels) {
    std::vector<std::vector<std::string_view>> rows;
    std::vector<std::string> notes;
    std::size_t chosen = 0;
    for (const TupleCount& d : differences) {
        // A count above 0 means that side has the tuple. Counts 2 and 0 pass only with `wantQuery`
        // true and `wantReference` false, so a tuple never lands in two groups.
        if ((d.inQuery > 0) != wantQuery || (d.inReference > 0) != wantReference) {
            continue;
        }
        // `chosen` counts on past the limit while `rows` stops growing: 25 matches give 20 rows,
        // and andMore reports 25 - 20 = 5.
        if (++chosen > kMostTuplesShown) {
            continue;
        }
        rows.emplace_back(d.cells.begin(), d.cells.end());
        std::string note;
        if (wantQuery && wantReference) {
            note = '(';
            note += std::to_string(d.inQuery);
            note += m::kTimesIn;
            note += labels.queryLower;
            note += ", ";
            note += std::to_string(d.inReference);
            note += m::kIn;
            note += labels.referenceLower;
            note += ')';
        }
        notes.push_back(std::move(note));
    }
    if (chosen == 0) {
        return {};
    }
    std::string text;
    if (wantQuery && wantReference) {
        text += m::kNotAsOften;
    } else {
        text += m::kOnlyIn;
        text += wantQuery ? labels.queryLower : labels.referenceLower;
        text += ":\n";
    }
    return text + table(header, rows, notes, "  ") + andMore(chosen - rows.size(), "  ");
}

}  // namespace

std::string secondsText(double seconds) {
    char text[32];
    // `%g` keeps six significant digits and drops trailing zeros, so 1234567 becomes "1.23457e+06
    // s". Its longest output fits well within 32 characters.
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string indented(const std::string& text, std::string_view indent) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break is taken too and gains one: "a\n\nb" with an indent of
        // two blanks becomes "  a\n\n  b\n".
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            out += indent;
            out.append(text, start, end - start);
        }
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string notesOn(const Evaluation& evaluation, std::string_view statements, const Style& style) {
    std::string notes = evaluation.notes(style.colour);
    if (notes.empty()) {
        return {};
    }
    std::string text = "\n";
    text += m::kNotesOn;
    text += statements;
    text += ":\n";
    return text + indented(notes, "  ");
}

Labels comparingLabels() {
    // The values go into Labels by position. All its fields are string views, so a swapped pair
    // would still compile and only show in the reports.
    return {m::kTheQueryLower, m::kQueryResult, m::kQueryResultLower, m::kReferenceResult,
            m::kReferenceResultLower};
}

Labels gradingLabels() {
    return {m::kYourStatements, m::kYourAnswer, m::kYourAnswerLower, m::kExpectedResult,
            m::kExpectedResultLower};
}

std::string good(std::string_view text, const Style& style) {
    return coloured(text, kGreen, style);
}

std::string bad(std::string_view text, const Style& style) {
    return coloured(text, kRed, style);
}

std::string sizeOf(const Relation& relation) {
    if (relation.attributeList().empty()) {
        return std::string(m::kNoAttributes);
    }
    return count(relation.tupleCount(), m::kTuple, m::kTuples) + std::string(m::kOf) +
           attributesOf(relation, false);
}

std::string tableOf(const Relation& relation, std::string_view indent, std::size_t most) {
    const std::vector<Attribute>& attributes = relation.attributeList();
    if (attributes.empty()) {
        return {};
    }
    // Takes the first tuples in the relation's own order. With `most` 20 and 23 tuples, 20 rows
    // are built and the line after the table counts 3.
    std::size_t shown = std::min(most, relation.tupleCount());
    std::vector<std::vector<std::string_view>> rows(shown);
    for (std::size_t row = 0; row < shown; ++row) {
        for (const Attribute& a : attributes) {
            rows[row].push_back(a.cell(row));
        }
    }
    return table(headerOf(relation), rows, {}, indent) +
           andMore(relation.tupleCount() - shown, indent);
}

std::string describeCounterexample(const Counterexample& found, const Labels& labels,
                                   const Style& style) {
    (void)style;
    std::string text(m::kStillDiffer);
    text += count(found.tuples(), m::kTuple, m::kTuples);
    text += found.minimal ? m::kMinimal : m::kNotMinimal;
    std::string problem = unwritable(found.database, found.shown);
    if (!problem.empty()) {
        text += "  ";
        text += m::kUnwritable;
        text += problem;
        text += ")\n";
    }
    text += '\n';
    for (const std::string& line : scriptLines(found.database, found.shown)) {
        text += "  ";
        text += line;
        text += '\n';
    }
    if (found.shown.empty()) {
        text += "  ";
        text += m::kNoRelationsRead;
    }
    text += '\n';
    for (const auto& [label, relation] :
         {std::pair{labels.query, &found.query}, std::pair{labels.reference, &found.reference}}) {
        text += label;
        text += m::kHas;
        text += sizeOf(*relation);
        text += relation->tupleCount() > 0 ? ":\n" : ".\n";
        if (relation->tupleCount() > 0) {
            text += tableOf(*relation, "  ", kMostTuplesShown);
        }
    }
    // With one result empty, the other is all the difference there is.
    if (found.query.tupleCount() == 0 || found.reference.tupleCount() == 0) {
        return text;
    }
    const std::vector<TupleCount>& differences = found.comparison.differences;
    // Three passes over the same list: tuples only in the query's result, only in the reference's,
    // then those in both. An empty group adds nothing, not even its blank line.
    for (auto [inQuery, inReference] : {std::pair{true, false}, {false, true}, {true, true}}) {
        std::string lines =
            differenceLines(differences, headerOf(found.reference), inQuery, inReference, labels);
        if (!lines.empty()) {
            text += '\n';
            text += lines;
        }
    }
    return text;
}

std::string describeCheck(const CheckResult& result, const Labels& labels, const Style& style) {
    const Comparison& c = result.comparison;
    const Counterexample* found = result.counterexample ? &*result.counterexample : nullptr;
    std::string text;
    switch (c.agreement) {
        case Agreement::OtherAttributes:
            return bad(m::kDifferentAttributes, style) +
                   differentAttributes(result.query, result.reference, ": ", labels);
        case Agreement::OtherOrder:
            text = bad(m::kOtherOrder, style) +
                   differentAttributes(result.query, result.reference, ": ", labels);
            // The verdict is bad either way; `sameInOrder` only picks the explanation. When the
            // results agree apart from the order, a counterexample adds the try it was found on.
            if (!c.sameInOrder) {
                text += m::kInOrderDiffer;
            } else {
                msg::appendFilled(text, m::kInOrderSame, attributesOf(result.reference, false));
                if (found) {
                    msg::appendFilled(text, m::kRandomTellsApart, result.foundOnTry);
                }
            }
            break;
        case Agreement::OtherTuples:
            text = bad(m::kDifferentTuples, style);
            text += m::kOnThisDatabase;
            text += count(result.query.tupleCount(), m::kTuple, m::kTuples);
            text += m::kIn;
            text += labels.queryLower;
            text += ", ";
            text += count(result.reference.tupleCount(), m::kTuple, m::kTuples);
            text += m::kIn;
            text += labels.referenceLower;
            text += ".\n";
            break;
        case Agreement::Same:
            // Agreement on this database is good news only without a counterexample; with one, the
            // verdict below turns bad. The hint about searching appears only if no search was
            // done.
            if (!found) {
                text = good(m::kSame, style);
                text += m::kOnThisDatabase;
                text += sizeOf(result.query);
                text += ".\n";
                if (result.searched > 0) {
                    msg::appendFilled(text, m::kAgreeOnRandom, result.searched);
                } else if (style.searchHint) {
                    text += m::kNoProof;
                }
                return text;
            }
            text = bad(m::kDifferentResults, style);
            msg::appendFilled(text, m::kSameHere, result.foundOnTry);
            break;
    }
    // Verdicts that break out of the switch share this ending. Different attributes, and agreement
    // without a counterexample, have already returned.
    if (found) {
        text += '\n';
        text += describeCounterexample(*found, labels, style);
    }
    return text;
}
