// What a person sets for the terminal, and the file that keeps it.
//
// Four settings, each a dot command of the shell: `.notes on|off` (the
// notes after a statement), `.mode table|columns` (SHOW's layout),
// `.traces on|off` (the insertion traces) and `.algebra course|spec` (the
// algebra queries are read in). They are kept in a plain text file
// of such dot commands, one a line, as the shells students know keep theirs:
// ~/.dbmsrc, or the file DBMS_RC names (DBMS_RC set to the empty text keeps
// none). The file is read at the start of a terminal session; a setting
// changed at the prompt is written back to it at once, in place of its old
// line (every other line, a comment starting with "#" say, stays as it was),
// all or nothing.
//
// A file that is missing is no problem; one that cannot be read, and a line
// that is no setting, cost one note each on standard error at start-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

class SettingsFile {
  public:
    // Where the settings live: DBMS_RC, else the home folder's .dbmsrc.
    // nullopt: none are kept (DBMS_RC empty, or no home folder).
    static std::optional<std::string> location();

    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // Reads the file's settings into `settings`. Returns the notes for
    // standard error, one a line that is no setting or for a file that
    // cannot be read.
    std::vector<std::string> load(ShellSettings& settings) const;
    // Writes the present value of `name` into the file. False when the file
    // could not be written; it is then as it was.
    bool keep(ShellSettings::Name name, const ShellSettings& settings) const;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
