// Command lines of a script; see statement_text.h.
#include "companions/csv/statement_text.h"

#include <charconv>
#include <cstdint>

#include "companions/csv/messages.h"
#include "engine/command_text.h"
#include "store/messages.h"

// Builds the CREATE TABLE and INSERT lines of a script, and judges the names and values that go
// into them. The builders copy text in unescaped, so names must have passed nameProblem or come
// from tidyName, and values valueProblem. With key A, a line reads: CREATE TABLE T ( A INTEGER , B
// VARCHAR(5) ) PRIMARY KEY ( A ) ;
std::string createTableLine(std::string_view table, const std::vector<ColumnSpec>& columns,
                            const std::vector<std::string>& keys) {
    std::string line = "CREATE TABLE ";
    line += table;
    line += " (";
    bool first = true;
    for (const ColumnSpec& column : columns) {
        line += first ? " " : " , ";
        first = false;
        line += column.name;
        if (column.integer) {
            line += " INTEGER";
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
        line += " PRIMARY KEY (";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            line += i == 0 ? " " : " , ";
            line += keys[i];
        }
        line += " )";
    }
    line += " ;";
    return line;
}

// Appends to what `line` already holds and adds no line break. Types are looked up by position, so
// `columns` needs an entry for each value.
void appendInsertLine(std::string& line, std::string_view table,
                      const std::vector<ColumnSpec>& columns,
                      const std::vector<std::string_view>& values) {
    line += "INSERT INTO ";
    line += table;
    line += " VALUES FROM (";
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
        return msg::kCsvNameEmpty;
    }
    for (char c : name) {
        if (isWhiteSpace(c)) {
            return msg::kCsvNameBlank;
        }
        if (c == '"') {
            return msg::kCsvNameQuote;
        }
        if (c == '\0') {
            return msg::kCsvNameNul;
        }
    }
    // Only a name that is exactly one of these is refused; "a," passes.
    if (name == ";" || name == "(" || name == ")" || name == ",") {
        return msg::kCsvNamePunctuation;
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
            // A run of dropped characters becomes one underscore, written only once a kept
            // character follows, so none leads or trails: " a  b " gives "a_b".
            gap = !tidy.empty();
            continue;
        }
        if (gap) {
            tidy += '_';
            gap = false;
        }
        tidy += c;
    }
    // Nothing may be left, or just ";". The fallback is returned unchecked, so it must itself be a
    // usable name.
    return nameProblem(tidy) ? std::string(fallback) : tidy;
}

std::optional<std::string_view> valueProblem(std::string_view value) {
    for (char c : value) {
        if (c == '"') {
            return msg::kCsvValueQuote;
        }
        if (c == '\n' || c == '\r') {
            return msg::kCsvValueLineBreak;
        }
        if (c == '\0') {
            return msg::kCsvValueNul;
        }
    }
    return std::nullopt;
}

bool isInteger32(std::string_view text) {
    // from_chars takes no plus sign, so one is removed here; the test for a minus keeps "+-5" from
    // passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return false;
        }
    }
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12x" stops early, and 2147483648 fails as out of range.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
