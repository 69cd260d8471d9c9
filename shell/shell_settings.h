// What a person sets for a session of the shell.
//
// Four settings, each a dot command of the shell (dot_commands.h):
// `.notes on|off` (the notes after a statement), `.mode table|columns`
// (SHOW's layout), `.traces on|off` (the insertion traces) and
// `.algebra course|spec` (the algebra queries are read in). A setting is
// read from and written as such a line, so the place that keeps them between
// sessions (the terminal's settings file, shell/terminal/settings_file.h)
// holds the same lines a person types.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/run_settings.h"

struct ShellSettings {
    bool notes = true;
    ShowLayout layout = ShowLayout::Columns;
    bool traces = true;
    Algebra algebra = Algebra::Own;

    enum class Name { Notes, Mode, Traces, Algebra };
    // Reads a setting line (".mode table"); returns which setting it set, or
    // nullopt, changing nothing, for a line that sets none.
    std::optional<Name> read(std::string_view line);
    // The line that gives `name` its present value (".mode table").
    std::string line(Name name) const;
};

// Where a session keeps its settings for later sessions: `keep` writes the
// present value of one, true when it was kept; `where` names the place in
// the message when it was not.
struct SettingsKeeper {
    std::function<bool(ShellSettings::Name, const ShellSettings&)> keep;
    std::string where;
};
