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

std::string tidyName(std::string_view name, std::string_view fallback) {
    if (!nameProblem(name)) {
        return std::string(name);
    }
    std::string tidy;
    bool gap = false;
    for (char c : name) {
        if (isWhiteSpace(c) || c == '"' || c == '\0') {
            gap = !tidy.empty();
            continue;
        }
        if (gap) {
            tidy += '_';
            gap = false;
        }
        tidy += c;
    }
    return nameProblem(tidy) ? std::string(fallback) : tidy;
}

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
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return false;
        }
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
