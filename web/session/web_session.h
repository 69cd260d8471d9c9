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
#include "shell/line_runner.h"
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
        // ones a line changes.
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

    // Runs one line as typed at the prompt; what it did goes into `ran`,
    // whose every part is replaced.
    void run(std::string_view line, Ran& ran);

    // The explanation of `line` on the session's relations, without keeping
    // anything it changes: it runs on copies of them (cheap: cells are
    // shared), and a SAVE in it writes nothing.
    std::string explain(std::string_view line);

    // Runs again, quietly, the lines of another session's command log
    // (`logText`: each line followed by a line break), in order, so that
    // this one holds what that one held: every line stays in the log, and
    // those that only print, write files or replay a script (SHOW, SAVE,
    // OPEN) are not run, since the lines an OPEN replayed follow it in the
    // log. Stops at a line that runs out of memory or ends the session, and
    // returns its outcome; nothing when every line ran.
    std::optional<LineOutcome> rebuild(std::string_view logText);

    // What SAVE would write now.
    std::string saveText() const;

    // Tab completion at `cursor` (a byte offset) of `line`.
    Completion complete(std::string_view line, std::size_t cursor) const;

    const DBEngine& engine() const { return engine_; }

  private:
    DBEngine engine_;
    std::string printed_;  // what out() captures
};
