// The file that keeps a person's settings (shell_settings.h) between
// sessions at a terminal.
//
// The settings are kept in a plain text file of their dot commands, one a
// line, as the shells students know keep theirs:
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

#include "shell/shell_settings.h"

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
    // The same, as the dot commands are given it.
    SettingsKeeper keeper() const;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
