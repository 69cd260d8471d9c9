// A session's settings; see shell_settings.h.
#include "shell/shell_settings.h"

#include <vector>

#include "language/algebra_command.h"
#include "shell/tokenizer.h"
#include "store/grammar.h"

// Takes exactly two tokens, matched to the letter. A field is assigned only in the branch that
// returns its name, so a rejected line leaves every setting as it was. What line() writes must
// stay readable here, since the two are each other's inverse.
std::optional<ShellSettings::Name> ShellSettings::read(std::string_view line) {
    std::vector<std::string_view> tokens = tokenize(line);
    if (tokens.size() != 2) {
        return std::nullopt;
    }
    std::string_view word = tokens[0];
    std::string_view value = tokens[1];
    // Shared by the two switches: ".notes table" fails this test, matches no later branch and ends
    // as nullopt.
    bool onOff = value == "on" || value == "off";
    if (word == ".notes" && onOff) {
        notes = value == "on";
        return Name::Notes;
    }
    if (word == ".traces" && onOff) {
        traces = value == "on";
        return Name::Traces;
    }
    if (word == ".mode" && (value == "table" || value == "columns")) {
        layout = value == "table" ? ShowLayout::Grid : ShowLayout::Columns;
        return Name::Mode;
    }
    if (word == grammar::course::kAlgebraCommand && algebraWord(value)) {
        // The condition above has already found a value for this word, so the dereference has one
        // to read.
        algebra = *algebraWord(value);
        return Name::Algebra;
    }
    return std::nullopt;
}

std::string ShellSettings::line(Name name) const {
    switch (name) {
        case Name::Notes:
            return notes ? ".notes on" : ".notes off";
        case Name::Traces:
            return traces ? ".traces on" : ".traces off";
        case Name::Algebra:
            return std::string(grammar::course::kAlgebraCommand) + " " +
                   std::string(algebra == Algebra::Course ? grammar::course::kCourseWord
                                                          : grammar::course::kOwnWord);
        // Leaves the switch for the return below it, so the function ends in a return whatever
        // `name` holds.
        case Name::Mode:
            break;
    }
    return layout == ShowLayout::Grid ? ".mode table" : ".mode columns";
}
