// A text as a JSON string, for the reports the benchmark programs print
// (their keys are the lines they time, with quotes in them).
#pragma once

#include <string>

inline std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            q += '\\';
        }
        q += c;
    }
    return q + "\"";
}
