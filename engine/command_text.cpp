// Command-line text; see command_text.h.
#include "engine/command_text.h"

#include "store/grammar.h"

// Cuts a command line into tokens and, by the first of them, decides whether a saved script drops
// the line.
std::size_t tokenEnd(std::string_view line, std::size_t start) {
    std::size_t i = start;
    std::size_t n = line.size();
    if (i < n && line[i] == '"') {
        std::size_t closing = line.find('"', i + 1);
        if (closing != std::string_view::npos) {
            i = closing + 1;
        }
    }
    // In "a b"c d the closing quote is at 4, so the scan resumes at 5 and ends at 6; a quote
    // without a partner is an ordinary character.
    while (i < n && !isWhiteSpace(line[i])) {
        ++i;
    }
    return i;
}

std::string_view firstToken(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && isWhiteSpace(line[start])) {
        ++start;
    }
    return line.substr(start, tokenEnd(line, start) - start);
}

bool leftOutOfScripts(std::string_view line) {
    std::string_view first = firstToken(line);
    const grammar::CommandWords* command = grammar::commandNamed(first);
    return (command != nullptr && command->leftOutOfScripts) ||
           first == grammar::course::kAlgebraCommand || first == grammar::course::kSqlCommand;
}
