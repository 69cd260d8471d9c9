// Refusals with a caret; see course_error.h.
#include "language/course_error.h"

#include "engine/statement_error.h"
#include "store/output.h"

namespace course {

// The walk stops at the line's end even when `column` is larger. A tab is copied as a tab so that
// it reaches the same stop in both printed lines; UTF-8 continuation bytes (10xxxxxx) add nothing.
std::string caretIndent(std::string_view line, std::size_t column) {
    std::string indent;
    for (std::size_t i = 0; i < column && i < line.size(); ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (line[i] == '\t') {
            indent += '\t';
        } else if ((byte & 0xC0) != 0x80) {
            indent += ' ';  // one column per character, not per byte
        }
    }
    return indent;
}

void Statement::refuseAt(std::string_view token, const std::string& message) const {
    const char* begin = line_.data();
    const char* end = begin + line_.size();
    std::size_t column = line_.size();
    // Position is decided by address, not by spelling, so `token` must view the same buffer as
    // `line_`. `end` is included, which lets an empty token there give the line's length.
    if (token.data() != nullptr && token.data() >= begin && token.data() <= end) {
        column = static_cast<std::size_t>(token.data() - begin);
    }
    Output& o = out();
    o.line(message);
    o.write("  ");
    o.line(line_);
    o.write("  ");
    o.write(caretIndent(line_, column));
    o.line("^");
    refusePrinted(message);
}

}  // namespace course
