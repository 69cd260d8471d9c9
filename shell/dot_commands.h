// The shell's own commands, for a person typing at a terminal or in the web
// page's console (.help tells of the keys and of where the settings are
// kept as they are in the one that runs it: RunSettings::frontEnd): a line
// whose first token begins with "." is one of them, never a statement.
//
//   .help [WORD]                  the statements with an example each, the shell
//                                 commands, the keys and where the guide is; WORD:
//                                 one statement or command
//   .tables                       every relation, its attributes and types, its tuples
//   .mode table | columns         SHOW as a grid, or as the language lays it out
//   .traces on | off              the insertion traces shown or hidden
//   .notes on | off               the notes after a statement shown or hidden
//   .algebra course | spec        the course algebra, or the language's own
//   .sql EXPRESSION               the expression in SQL (the course algebra)
//   .explain STATEMENT            the statement's explanation on the session's own
//                                 relations, which it does not change
//   .export EXPRESSION FILE.csv   a relation or an expression's result as CSV
//   .new                          a new session: the sample relations only, the
//                                 command log empty; asks first when lines typed
//                                 since the last SAVE would be lost
//   .quit                         ends the session, as EXIT does
//
// None of them reaches the session's command log: they are not in it, in
// what SAVE writes or in the recovery file (.explain, .export and .sql run
// their lines on an engine of their own). The four settings are handed to
// the session's keeper when they change (at a terminal, the settings file).
// Input that is not a terminal never gets here: there a line beginning with
// "." is what the language makes of it, and in the course algebra
// `.algebra WORD ;` and `.sql EXPRESSION ;` are statements of its own.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/shell_settings.h"

class DotCommands {
  public:
    // `keeper`: where settings are kept (nullopt: nowhere). `colour`:
    // colours in explanations. `docs`: the folder of the guide and the
    // messages.
    DotCommands(DBEngine& engine, ShellSettings& settings, std::optional<SettingsKeeper> keeper,
                bool colour, std::string_view docs);

    // How a session asks the person a question with a yes or a no (a line
    // read at the terminal, a dialog on the web page): true for yes.
    using Ask = std::function<bool(std::string_view question)>;
    // Until one is given, a question is answered no.
    void askWith(Ask ask) { ask_ = std::move(ask); }

    // True for a line whose first token begins with ".".
    static bool isDotCommand(std::string_view line);

    // Runs one. False when it ends the session (.quit).
    bool run(std::string_view line);

  private:
    void help(std::string_view word) const;
    void tables() const;
    void setting(std::string_view line, ShellSettings::Name name, std::string_view form);
    void explain(std::string_view statement) const;
    void exportCsv(std::string_view rest) const;
    void sql(std::string_view expression) const;
    void startAfresh();

    DBEngine& engine_;
    ShellSettings& settings_;
    std::optional<SettingsKeeper> keeper_;
    bool colour_;
    std::string_view docs_;
    Ask ask_;
};

// Puts `settings` in force: SHOW's layout and the traces on the engine's run
// settings (the notes are the shell's own to print or not).
void applySettings(const ShellSettings& settings, DBEngine& engine);
