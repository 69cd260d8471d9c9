// A relation as a grid; see grid_display.h.
#include "store/grid_display.h"

#include <algorithm>
#include <vector>

#include "store/grammar.h"
#include "store/interrupt.h"
#include "store/output.h"

namespace {

// Masking with 0xC0 keeps the top two bits, and 10 there marks a UTF-8 continuation byte (0x80 to
// 0xBF). In a two-byte character C3 A9, C3 masks to C0 and starts the character, while A9 masks to
// 80 and takes no width.
bool continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool movesCursor(char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass the
    // test below 0x20 and be blanked.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// One line of the grid, cut to `width` characters when it is written.
class GridLine {
  public:
    explicit GridLine(std::size_t width) : width_(width) {}

    // Replaces byte for byte, so a text's displayWidth, taken before the replacement, still
    // matches what lands in the line and the padding stays right.
    void add(std::string_view text) {
        for (char c : text) {
            line_ += movesCursor(c) ? ' ' : c;
        }
    }
    void pad(std::size_t blanks) { line_.append(blanks, ' '); }
    void finish(Output& o) {
        // Testing for 0 first also keeps width_ - 1 below from wrapping around.
        if (width_ != 0 && displayWidth(line_) > width_) {
            // Keep width - 1 characters, then the marker.
            std::size_t kept = 0;
            std::size_t i = 0;
            for (; i < line_.size(); ++i) {
                if (!continues(line_[i])) {
                    // Breaks only at the start of a character, so the last one kept retains all
                    // its bytes. With width 5 and "abcdefg", kept is 4 at 'e', the line is resized
                    // to "abcd" and ends as "abcd>".
                    if (kept == width_ - 1) {
                        break;
                    }
                    ++kept;
                }
            }
            line_.resize(i);
            line_ += '>';
        }
        o.line(line_);
        line_.clear();
    }

  private:
    std::size_t width_;
    std::string line_;
};

std::string count(std::size_t tuples) {
    return std::to_string(tuples) + (tuples == 1 ? " tuple" : " tuples");
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !continues(c); }));
}

void displayGrid(const Relation& relation, std::size_t width) {
    Output& o = out();
    const std::vector<Attribute>& attributes = relation.attributeList();
    std::size_t tuples = relation.tupleCount();
    // A message printed without a line break (FAILURE TO FIND) ends its line first.
    if (!o.endsLine()) {
        o.put('\n');
    }
    GridLine line(width);
    line.add(relation.nameRef());
    line.add(" (");
    line.add(count(tuples));
    if (attributes.empty()) {
        line.add(", no attributes");
    }
    line.add(")");
    line.finish(o);
    if (attributes.empty()) {
        return;
    }
    std::vector<std::string> types;
    std::vector<std::size_t> widths;
    std::vector<bool> right;
    for (const Attribute& a : attributes) {
        types.push_back(a.typeText());
        widths.push_back(std::max(displayWidth(a.nameRef()), displayWidth(types.back())));
        right.push_back(a.typeRef() == grammar::kInteger);
    }
    // Measures every cell before the first rule is printed, because the column widths must be
    // final by then. The title is already out if an interrupt lands here.
    for (std::size_t c = 0; c < attributes.size(); ++c) {
        const Attribute& a = attributes[c];
        for (std::size_t t = 0; t < a.cellCount(); ++t) {
            pollInterruptAt(t);
            widths[c] = std::max(widths[c], displayWidth(a.cell(t)));
        }
    }
    auto rule = [&] {
        for (std::size_t w : widths) {
            line.add("+");
            // The 2 covers the blank on each side of a cell, so "+" stands above "|": a column of
            // width 5 gets 7 dashes.
            line.add(std::string(w + 2, '-'));
        }
        line.add("+");
        line.finish(o);
    };
    // A row of cells, each padded to its column; the cells of a tuple in
    // INTEGER columns to the right.
    auto row = [&](bool tuple, auto&& cellOf) {
        for (std::size_t c = 0; c < widths.size(); ++c) {
            std::string_view cell = cellOf(c);
            // Cannot go below zero: widths[c] is the maximum over the name, the type and all cells
            // of the column.
            std::size_t blanks = widths[c] - displayWidth(cell);
            bool toTheRight = tuple && right[c];
            line.add("| ");
            if (toTheRight) {
                line.pad(blanks);
            }
            line.add(cell);
            if (!toTheRight) {
                line.pad(blanks);
            }
            line.add(" ");
        }
        line.add("|");
        line.finish(o);
    };
    rule();
    row(false, [&](std::size_t c) -> std::string_view { return attributes[c].nameRef(); });
    row(false, [&](std::size_t c) -> std::string_view { return types[c]; });
    rule();
    for (std::size_t t = 0; t < tuples; ++t) {
        pollInterruptAt(t);
        row(true, [&](std::size_t c) -> std::string_view {
            const Attribute& a = attributes[c];
            // A column may hold fewer cells than the tuple count; its missing cells print as
            // blanks.
            return t < a.cellCount() ? a.cell(t) : std::string_view();
        });
    }
    rule();
}
