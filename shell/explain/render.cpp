// The text of a finished explanation; see render.h.
#include "shell/explain/render.h"

#include <string>

#include "shell/explain/messages.h"
#include "shell/explain/wording.h"
#include "shell/quiet_replay.h"
#include "store/grammar.h"

namespace m = msg::explain;

namespace {

using wording::joined;
using wording::listed;

using Node = Explanation::Node;
using Form = EvaluationObserver::Form;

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

// The caret line and the text of one note, under the statement printed
// above it; the text alone when the caret stands where the last one did.
void renderNote(Output& o, std::string_view line, const Note& note, bool caretShown, bool colour) {
    if (!caretShown) {
        std::string caret = "  ";
        for (std::size_t i = 0; i < note.column && i < line.size(); ++i) {
            auto byte = static_cast<unsigned char>(line[i]);
            if (line[i] == '\t') {
                caret += '\t';
            } else if ((byte & 0xC0) != 0x80) {
                caret += ' ';  // one column per character, not per byte
            }
        }
        o.write(caret);
        coloured(o, "^", colour);
        o.put('\n');
    }
    o.write("  ");
    coloured(o, m::kNote, colour);
    o.line(note.text);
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

Verdict verdictOf(const LineOutcome& outcome, std::string& message) {
    switch (outcome.end) {
        case LineEnd::Ran:
        case LineEnd::SessionEnded:
            // A change statement that reported a failure went no further.
            if (outcome.reported) {
                message = outcome.reported->message;
            }
            return outcome.status != 0 && outcome.end == LineEnd::SessionEnded ? Verdict::Fatal
                                                                               : Verdict::Done;
        case LineEnd::Fatal:
            message = withPlace(outcome);
            return Verdict::Fatal;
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
    o.write("  ");
    o.line(line);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        bool caretShown = i > 0 && notes[i - 1].column == notes[i].column;
        renderNote(o, line, notes[i], caretShown, colour);
    }
}
