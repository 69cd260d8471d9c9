// One session of the web page: the engine a worker holds, and the running
// of lines as the page's console runs them.
//
// A WebSession runs each line through the line runner, exactly as the shell
// runs a line typed at a terminal (a fatal error abandons just its line), and
// hands back what the shell would have printed for it together with its
// outcome, so the page never learns how a line ended from printed text. For
// the line itself (not the lines an OPEN of it replays) it also keeps its
// explanation, as the shell's notes and dbms-explain give it (shell/explain/):
// the tree with the tuple count of every node and the notes, and for SHOW
// the relation it displayed.
//
// A line whose first token begins with "." is one of the shell's own
// commands (shell/dot_commands.h: .help, .tables, .traces, .notes, .mode,
// .explain, .export, .quit), run by the same module as at a terminal; it
// never reaches the command log. The session's settings (.notes, .mode,
// .traces) start as the shell's and are kept by the page.
//
// Files are the runtime's in-memory files; the page copies them to and from
// the browser's storage. Stopping a statement is done by the page, which
// ends the worker and builds the session again in a new one from the lines
// of the command log (`rebuild`).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "shell/completion.h"
#include "shell/dot_commands.h"
#include "shell/line_runner.h"
#include "shell/shell_settings.h"
#include "store/relation.h"

class WebSession {
  public:
    // What one line did. A caller that runs many lines hands the same Ran
    // to each, so that its texts keep their room from line to line.
    struct Ran {
        LineOutcome outcome;
        std::string text;               // what the shell printed for it, byte for byte
        std::string explanation;        // the tree and the notes; empty when there are none
        std::string notes;              // the notes alone, as the explanation ends with them
        std::optional<Relation> shown;  // what a SHOW that ran displayed
        // The files its SAVEs wrote (outcome.acted.written) are the only
        // ones a statement changes.
        bool notFromLink = false;  // a line of a link that was not run (Source::Link)
        std::string shellCommand;  // the word of one of the shell's own commands (".help")
        // It changed a setting (settingLines() has them): a shell command, or
        // an OPEN whose script switched the algebra.
        bool settingsChanged = false;
        // The question a shell command asked (.new, when work is unsaved),
        // answered no because the run had no answer for it; empty for none.
        std::string asked;
        // The command log's lines from `logFrom` on, as they stand after the
        // line: what it added (lines an OPEN replayed included), or, when it
        // took out an entry before that, the log from there: `logLines`
        // lines, each followed by a line break (a logged line holds none),
        // in the runs of bytes the log holds them in (CommandLog::runsFrom;
        // valid until the session next runs a line).
        std::size_t logFrom = 0;
        std::size_t logLines = 0;
        std::vector<std::string_view> logRuns;
    };

    WebSession();
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // Builds the sample relations; returns the start-up display.
    std::string start();

    // Where a line comes from: typed (or pasted) by the person, or out of a
    // link someone else may have made, whose lines only build relations: a
    // statement that would SAVE, OPEN or EXIT, or one of the shell's own
    // commands, is not run and leaves no trace in the log
    // (`Ran::notFromLink`).
    enum class Source { Typed, Link };

    // Runs one line as typed at the prompt; what it did goes into `ran`,
    // whose every part is replaced. A shell command that asks a question
    // gets `answer`; without one it is answered no and `Ran::asked` holds
    // the question, so that the page can ask the person and run the line
    // again with theirs (a no changes nothing).
    void run(std::string_view line, Ran& ran, Source source = Source::Typed,
             std::optional<bool> answer = std::nullopt);

    // The explanation of `line` on the session's relations, without keeping
    // anything it changes: it runs on copies of them (cheap: cells are
    // shared), and a SAVE in it writes nothing.
    std::string explain(std::string_view line);

    // A line of a command log that could not run again: its number in the
    // log (from 1), its text, and how it ended.
    struct Unbuilt {
        std::size_t number = 0;
        std::string line;
        LineOutcome outcome;
    };

    // Runs again, quietly, the lines of another session's command log
    // (`logText`: each line followed by a line break), in order, so that
    // this one holds what that one held: the lines stay in the log, and
    // those that only print, write files, replay a script or end the
    // session (SHOW, SAVE, OPEN, EXIT) are not run, since the lines an OPEN
    // replayed follow it in the log. A line that cannot run (out of memory,
    // a fatal error) leaves the log, as it would have when typed, and the
    // rest run on; those lines are returned, in order.
    std::vector<Unbuilt> rebuild(std::string_view logText);

    // Puts the setting lines in force (".traces off", as typed); a line that
    // sets nothing is passed over.
    void applySettingLines(const std::vector<std::string>& lines);
    // The settings as the lines that give them.
    std::vector<std::string> settingLines() const;

    // What SAVE would write now.
    std::string saveText() const;

    // Tab completion at `cursor` (a byte offset) of `line`.
    Completion complete(std::string_view line, std::size_t cursor) const;

    const DBEngine& engine() const { return engine_; }

  private:
    void runShellCommand(std::string_view line, Ran& ran, Source source,
                         std::optional<bool> answer);

    DBEngine engine_;
    ShellSettings settings_;
    bool settingsChanged_ = false;
    DotCommands commands_;
    std::optional<bool> answer_;  // for the question a shell command asks
    std::string asked_;
    std::string printed_;  // what out() captures
};
