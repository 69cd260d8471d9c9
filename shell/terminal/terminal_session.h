// What the shell adds around each line when a person types at a terminal.
//
// Only for a run whose standard input and standard output are both
// terminals (RunSettings::atTerminal); a piped or redirected run never makes
// one, so its output stays exactly what the language prints. Nothing of it
// enters the command log, SAVE's script or the recovery file.
//
// - At the start: the settings file is read (settings_file.h) and put in
//   force, and the start-up display ends with how to get help.
// - A line whose first token begins with "." is a shell command
//   (dot_commands.h), never a statement.
// - A statement runs through the line runner as ever, watched (line_watch.h);
//   after its own output come its notes (notes.h), unless .notes off, set
//   apart with a "note:" label (in colour unless NO_COLOR is set). SHOW's
//   grid is cut to the window's width at the time.
// - Before each prompt: a line break when the last output did not end with
//   one, so that no message runs into the prompt.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/completion.h"
#include "shell/dot_commands.h"
#include "shell/line_runner.h"
#include "shell/terminal/settings_file.h"

class TerminalSession {
  public:
    explicit TerminalSession(DBEngine& engine);

    // Reads the settings (a note on standard error for each problem), puts
    // them in force and prints the last line of the start-up display.
    // `completes`: Tab completes (line editing is built in).
    void start(bool completes);

    // A line for the shell itself (a dot command).
    bool isShellCommand(std::string_view line) const { return DotCommands::isDotCommand(line); }
    // Runs one; false when it ends the session.
    bool runShellCommand(std::string_view line) { return commands_.run(line); }
    // How a shell command asks the person (the read loop reads the answer).
    void askWith(DotCommands::Ask ask) { commands_.askWith(std::move(ask)); }

    // Runs a statement through the line runner, then prints its notes.
    LineOutcome runStatement(std::string_view line);

    // Just before the prompt is shown.
    void beforePrompt() const;
    // The person has typed a line and pressed Enter.
    void lineTyped() const;

    // Tab: the dot commands and their words on a line that begins with ".",
    // the language's completion everywhere else.
    Completion complete(std::string_view line, std::size_t cursor) const;

  private:
    DBEngine& engine_;
    ShellSettings settings_;
    std::optional<SettingsFile> file_;
    bool colour_;
    std::string docs_;  // the folder of the guide and the messages
    DotCommands commands_;
};
