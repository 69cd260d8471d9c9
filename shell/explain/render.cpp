// The text of a finished explanation; see render.h.
#include "shell/explain/render.h"

#include <algorithm>
#include <string>

#include "shell/explain/messages.h"
#include "shell/explain/wording.h"
#include "shell/quiet_replay.h"
#include "store/grammar.h"
#include "store/interrupt.h"

namespace m = msg::explain;

namespace {

using wording::joined;
using wording::listed;

using Node = Explanation::Node;
using Form = EvaluationObserver::Form;

// ANSI escape sequences: 33 selects yellow, 31 red, and 0 resets every attribute. Each coloured
// piece must be followed by the reset, or the colour runs on into the text after it.
constexpr std::string_view kColourNote = "\033[33m";
constexpr std::string_view kColourStop = "\033[31m";
constexpr std::string_view kColourOff = "\033[0m";

std::string count(std::size_t tuples) {
    return msg::fill(tuples == 1 ? m::kTuple : m::kTuples, tuples);
}

std::string describe(std::size_t tuples, const std::vector<std::string>& attributes) {
    std::string text = count(tuples);
    if (attributes.empty()) {
        text += m::kNoAttributes;
    } else {
        msg::appendFilled(text, m::kOfAttributes, listed(attributes));
    }
    return text;
}

void renderNode(Output& o, const std::vector<Node>& nodes, int index, int depth) {
    const Node& node = nodes[static_cast<std::size_t>(index)];
    if (!node.form && !node.empty && node.finished && node.children.size() == 1 &&
        nodes[static_cast<std::size_t>(node.children.front())].leaf) {
        // A name alone, the course algebra's expression of one relation: the
        // relation is the whole tree.
        renderNode(o, nodes, node.children.front(), depth);
        return;
    }
    std::string label;
    if (node.leaf) {
        label = msg::fill(m::kRelation, node.at);
    } else if (node.empty) {
        label = m::kEmptyRelation;
    } else if (!node.form) {
        label = msg::fill(m::kUnrecognised, node.at);
    } else {
        switch (*node.form) {
            case Form::Select:
                label = msg::fill(m::kSelect, joined(node.list));
                break;
            case Form::Project:
                label = msg::fill(m::kProject, joined(node.list));
                break;
            case Form::Rename:
                label = msg::fill(m::kRename, joined(node.newNames));
                break;
            case Form::Union:
                label = m::kUnion;
                break;
            case Form::Difference:
                label = m::kDifference;
                break;
            case Form::Product:
                label = m::kProduct;
                break;
            case Form::Join:
            case Form::Intersection:
            case Form::Division: {
                // The course algebra's own: the word and the symbol.
                const auto& spelling = grammar::course::spellingOf(*node.form);
                label = std::string(spelling.word) + " " + std::string(spelling.symbol);
                if (!node.list.empty()) {
                    label += " ( " + joined(node.list) + " )";
                }
                break;
            }
        }
    }
    o.write(std::string(2 + 2 * static_cast<std::size_t>(depth), ' '));
    o.write(label);
    if (node.finished) {
        o.write(": ");
        o.line(describe(node.tuples, node.attributes));
    } else {
        o.line(m::kStopped);
    }
    for (int child : node.children) {
        renderNode(o, nodes, child, depth + 1);
    }
}

// `text` in the note colour, when there is colour.
void coloured(Output& o, std::string_view text, bool colour) {
    if (colour) {
        o.write(kColourNote);
    }
    o.write(text);
    if (colour) {
        o.write(kColourOff);
    }
}

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A statement longer than this is not printed whole above its notes: each
// note gets the stretch of it around its token, about kAround bytes on
// either side, so that the notes on a huge line stay short.
constexpr std::size_t kWideStatement = 160;
constexpr std::size_t kAround = 60;
// A note's text is cut after about this many bytes (a note names a few
// things, and lists of names are cut shorter than this).
constexpr std::size_t kMostNoteBytes = 600;
constexpr std::string_view kCut = "...";

// What of `line` is shown above a note on the token at `column`: all of a
// statement that is not wide, else a stretch around the column that begins
// and ends at white space where it can, never inside a character.
struct Stretch {
    std::size_t begin;
    std::size_t end;
};

Stretch stretchAround(std::string_view line, std::size_t column) {
    if (line.size() <= kWideStatement) {
        return {0, line.size()};
    }
    column = std::min(column, line.size());
    std::size_t begin = column > kAround ? column - kAround : 0;
    std::size_t end = std::min(line.size(), column + kAround);
    if (begin > 0) {
        for (std::size_t i = begin; i < column; ++i) {
            if (line[i] == ' ' || line[i] == '\t') {
                begin = i + 1;
                break;
            }
        }
    }
    if (end < line.size()) {
        for (std::size_t i = end; i > column + 1; --i) {
            if (line[i - 1] == ' ' || line[i - 1] == '\t') {
                end = i - 1;
                break;
            }
        }
    }
    while (begin > 0 && continuationByte(line[begin])) {
        --begin;
    }
    while (end < line.size() && continuationByte(line[end])) {
        ++end;
    }
    return {begin, end};
}

// The caret line under the token at `column` of `line`, whose bytes from
// `begin` on stand after `indent` columns.
void renderCaret(Output& o, std::string_view line, std::size_t begin, std::size_t column,
                 std::size_t indent, bool colour) {
    std::string caret(indent, ' ');
    for (std::size_t i = begin; i < column && i < line.size(); ++i) {
        if (line[i] == '\t') {
            caret += '\t';
        } else if (!continuationByte(line[i])) {
            caret += ' ';  // one column per character, not per byte
        }
    }
    o.write(caret);
    coloured(o, "^", colour);
    o.put('\n');
}

// The stretch of a wide statement that a note on `column` is about, with
// "..." where it was cut, and the caret line under it.
void renderStretch(Output& o, std::string_view line, std::size_t column, bool colour) {
    Stretch shown = stretchAround(line, column);
    std::size_t indent = 2;
    o.write("  ");
    if (shown.begin > 0) {
        o.write(kCut);
        o.put(' ');
        indent += kCut.size() + 1;
    }
    o.write(line.substr(shown.begin, shown.end - shown.begin));
    if (shown.end < line.size()) {
        o.put(' ');
        o.write(kCut);
    }
    o.put('\n');
    renderCaret(o, line.substr(0, shown.end), shown.begin, column, indent, colour);
}

// A note's text, cut after kMostNoteBytes at the start of a character.
void renderNoteText(Output& o, std::string_view text, bool colour) {
    o.write("  ");
    coloured(o, m::kNote, colour);
    if (text.size() <= kMostNoteBytes + kCut.size()) {
        o.line(text);
        return;
    }
    std::size_t end = kMostNoteBytes;
    while (end > 0 && continuationByte(text[end])) {
        --end;
    }
    o.write(text.substr(0, end));
    o.line(kCut);
}

// UPDATE and DELETE: what the statement chose, and its target as it was.
void renderChange(Output& o, const Explanation& e, Verdict verdict) {
    TokenList tokens = e.tokens();
    std::string label = msg::fill(tokens.front() == grammar::kUpdate ? m::kUpdate : m::kDelete,
                                  e.changeTargetName());
    if (e.where()) {
        msg::appendFilled(label, m::kWhere, joined(*e.where()));
    }
    o.write("  ");
    o.write(label);
    const auto& target = e.changeTarget();
    if (verdict == Verdict::Done && target) {
        o.write(": ");
        o.lineOf(m::kChosen, e.chosen().value_or(target->tuples), count(target->tuples));
    } else {
        o.line(m::kStopped);
    }
    if (target) {
        o.write("    ");
        o.writeOf(m::kRelation, target->name);
        o.write(": ");
        o.line(describe(target->tuples, target->attributes));
    }
}

// The message that ended a line, after the script line where it did when
// that was a line an OPEN replayed.
std::string withPlace(const LineOutcome& outcome) {
    std::string where = placeText(outcome.place);
    return where.empty() ? outcome.message : where + ": " + outcome.message;
}

}  // namespace

// `message` is written only when there is something to report, so a caller should pass it in
// empty; after a clean run it keeps what it held.
Verdict verdictOf(const LineOutcome& outcome, std::string& message) {
    switch (outcome.end) {
        case LineEnd::Ran:
        case LineEnd::SessionEnded:
            // A change statement that reported a failure went no further.
            if (outcome.reported) {
                message = outcome.reported->message;
            }
            // A session that ended with a nonzero status is fatal, with status 0 it is done. A
            // line that merely ran is done whatever its status.
            return outcome.status != 0 && outcome.end == LineEnd::SessionEnded ? Verdict::Fatal
                                                                               : Verdict::Done;
        case LineEnd::Fatal:
            message = withPlace(outcome);
            return Verdict::Fatal;
        // Every other way a line can end counts as refused, including any added to LineEnd later.
        default:
            message = withPlace(outcome);
            return Verdict::Refused;
    }
}

void renderExplanation(Output& o, const Explanation& explanation, Verdict verdict,
                       std::string_view message, const std::vector<Note>& notes, bool colour) {
    // UPDATE and DELETE report nothing when they succeed; a failure they
    // reported ended them, and they changed nothing.
    if (verdict == Verdict::Done && explanation.isChange() && !message.empty()) {
        // Changes only the local copy, and has to come before any output: the heading below and
        // renderChange both depend on it, the latter to print the stopped text instead of a chosen
        // count.
        verdict = Verdict::Refused;
    }
    if (verdict != Verdict::Done) {
        o.write("  ");
        if (colour) {
            o.write(kColourStop);
        }
        o.write(verdict == Verdict::Fatal ? m::kFatal : m::kRefused);
        if (colour) {
            o.write(kColourOff);
        }
        o.line(message);
    }
    if (explanation.isChange()) {
        renderChange(o, explanation, verdict);
    }
    const std::vector<Node>& nodes = explanation.nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A negative parent marks a root. There may be several, each printed as its own tree; the
        // other nodes are reached through their parents' `children`.
        if (nodes[i].parent < 0) {
            renderNode(o, nodes, static_cast<int>(i), 0);
        }
    }
    renderNotes(o, explanation.line(), notes, colour);
}

void renderNotes(Output& o, std::string_view line, const std::vector<Note>& notes, bool colour) {
    if (notes.empty()) {
        return;
    }
    bool wide = line.size() > kWideStatement;
    if (!wide) {
        o.write("  ");
        o.line(line);
    }
    std::size_t shown = std::min(notes.size(), kMostNotesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        pollInterrupt();
        // The caret once for notes on one token; the statement above the
        // first of them when it is too wide to stand once above all.
        if (i == 0 || notes[i - 1].column != notes[i].column) {
            if (wide) {
                renderStretch(o, line, notes[i].column, colour);
            } else {
                renderCaret(o, line, 0, notes[i].column, 2, colour);
            }
        }
        renderNoteText(o, notes[i].text, colour);
    }
    if (notes.size() > shown) {
        o.write("  ");
        coloured(o, m::kNote, colour);
        o.lineOf(notes.size() >= kMostNotesFound ? m::kAtLeastMoreNotes : m::kMoreNotes,
                 notes.size() - shown);
    }
}
