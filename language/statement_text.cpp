// Command lines of a script; see statement_text.h.
#include "language/statement_text.h"

#include <charconv>
#include <cstdint>

#include "engine/command_text.h"

namespace {

// `word` and a blank after it.
void word(std::string& line, std::string_view word) {
    line += word;
    line += ' ';
}

}  // namespace

// Each piece brings its own separating blanks, so two columns and one key give "CREATE TABLE t ( a
// INTEGER , b VARCHAR(5) ) PRIMARY KEY ( a ) ;". Names go in as given; the key names are not
// looked up among the columns.
std::string createTableLine(std::string_view table, const std::vector<ColumnSpec>& columns,
                            const std::vector<std::string>& keys) {
    std::string line;
    word(line, grammar::kCreate);
    word(line, grammar::kTable);
    line += table;
    line += " (";
    bool first = true;
    for (const ColumnSpec& column : columns) {
        line += first ? " " : " , ";
        first = false;
        line += column.name;
        if (column.integer) {
            line += ' ';
            line += grammar::kInteger;
        } else {
            // The type, its parentheses and its length are written without blanks: readType looks
            // for the "(" and the number inside a single token.
            line += ' ';
            line += column.sizedType;
            line += '(';
            line += std::to_string(column.length);
            line += ')';
        }
    }
    line += " )";
    if (!keys.empty()) {
        line += ' ';
        word(line, grammar::kPrimary);
        line += grammar::kKey;
        line += " (";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            line += i == 0 ? " " : " , ";
            line += keys[i];
        }
        line += " )";
    }
    line += " ;";
    return line;
}

// `columns` must hold at least as many entries as `values`, because each value takes its form from
// the column at the same index.
void appendInsertLine(std::string& line, std::string_view table,
                      const std::vector<ColumnSpec>& columns,
                      const std::vector<std::string_view>& values) {
    word(line, grammar::kInsert);
    word(line, grammar::kInto);
    word(line, table);
    word(line, grammar::kValues);
    line += grammar::kFrom;
    line += " (";
    for (std::size_t i = 0; i < values.size(); ++i) {
        line += i == 0 ? " " : " , ";
        // literalFor accepts an unquoted token for an INTEGER column and a quoted one for other
        // types, so the quotes must follow the column's type, not the look of the value.
        if (columns[i].integer) {
            line += values[i];
        } else {
            line += '"';
            line += values[i];
            line += '"';
        }
    }
    line += " ) ;";
}

// The first offending character from the left decides which message is returned.
std::optional<std::string_view> nameProblem(std::string_view name) {
    if (name.empty()) {
        return msg::kNameEmpty;
    }
    for (char c : name) {
        if (isWhiteSpace(c)) {
            return msg::kNameBlank;
        }
        if (c == '"') {
            return msg::kNameQuote;
        }
        if (c == '\0') {
            return msg::kNameNul;
        }
    }
    if (name == ";" || name == "(" || name == ")" || name == ",") {
        return msg::kNamePunctuation;
    }
    return std::nullopt;
}

std::size_t formatCharacterAt(std::string_view text) {
    // Unicode's format characters (general category Cf), as ranges.
    static constexpr char32_t kFormat[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    if (text.empty()) {
        return 0;
    }
    auto lead = static_cast<unsigned char>(text.front());
    // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin overlong
    // forms, so a two-byte lead starts at 0xC2.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) {
        return 0;
    }
    // The shift leaves just the payload bits of the lead byte. For EF BB BF, length 3 gives the
    // mask 0x0F and the point grows from 0xF to 0x3FB to 0xFEFF.
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    for (const auto& range : kFormat) {
        if (point >= range[0] && point <= range[1]) {
            return length;
        }
    }
    return 0;
}

std::string tidyName(std::string_view name, std::string_view fallback) {
    std::string tidy;
    // Format characters seen since the last character kept: kept between two
    // characters (a joiner inside a word), dropped at either end and beside a
    // gap, which becomes one "_".
    std::string_view held;
    bool gap = false;
    for (std::size_t i = 0; i < name.size();) {
        char c = name[i];
        if (isWhiteSpace(c) || c == '"' || c == '\0') {
            // A gap is only remembered here and written when a further character is kept, so
            // blanks at either end leave no "_".
            gap = !tidy.empty();
            held = {};
            ++i;
            continue;
        }
        if (std::size_t format = formatCharacterAt(name.substr(i))) {
            if (!gap && !tidy.empty()) {
                // Any other character clears `held`, so a held run always ends right at `i` and
                // the view can be widened over the new format character without copying.
                held = name.substr(i - held.size(), held.size() + format);
            }
            i += format;
            continue;
        }
        if (gap) {
            tidy += '_';
            gap = false;
        }
        tidy += held;
        held = {};
        // Other multi-byte characters pass through byte by byte; their continuation bytes are
        // below 0xC2, so none is mistaken for the start of a format character.
        tidy += c;
        ++i;
    }
    // The fallback is returned unchecked, so the caller must pass one that can stand as a name.
    return nameProblem(tidy) ? std::string(fallback) : tidy;
}

// Blanks, commas and parentheses are accepted, since the value will stand between double quotes.
std::optional<std::string_view> valueProblem(std::string_view value) {
    for (char c : value) {
        if (c == '"') {
            return msg::kValueQuote;
        }
        if (c == '\n' || c == '\r') {
            return msg::kValueLineBreak;
        }
        if (c == '\0') {
            return msg::kValueNul;
        }
    }
    return std::nullopt;
}

bool isInteger32(std::string_view text) {
    // std::from_chars reads a minus sign but no plus, so the plus is removed first; "+" alone and
    // "+-5" are turned away here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return false;
        }
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects "12x", where parsing stops at the x, and `ec` reports 2147483648 as out
    // of range.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
