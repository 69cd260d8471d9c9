// An engine of its own, and the explaining of statements run in it.
//
// An ExplainSession holds an engine of its own under the settings of a shell
// reading a script: for dbms-explain, with the sample relations of a new
// shell session; for the shell's .explain, with copies of a session's
// relations (cheap: cells are shared), so that a statement is explained on
// them without changing them, and no SAVE runs (it would write the scratch
// engine's log over a script). Each statement runs through the line runner
// exactly as the shell runs a line, watched by a LineWatch (line_watch.h);
// the statement, its tree and its notes are then printed through out(). What
// the statement itself prints is dropped: its outcome says how it ended, and
// the message that ended a refused or fatal one is shown with the
// explanation.
#pragma once

#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/line_runner.h"

class ExplainSession final : private LineListener {
  public:
    // dbms-explain: the sample relations. `colour`: terminal colours in the
    // explanations.
    explicit ExplainSession(bool colour);
    // The shell's .explain: copies of `session`'s relations; SAVE lines are
    // passed over.
    ExplainSession(const DBEngine& session, bool colour);
    ExplainSession(const ExplainSession&) = delete;
    ExplainSession& operator=(const ExplainSession&) = delete;

    // Replays `script`.txt as a typed OPEN would, quietly and passing over
    // its SAVE lines. The outcome says how the replay ended and what it
    // reported; a fatal line or an EXIT in it ends the run (`status`).
    LineOutcome replay(const std::string& script);

    // Runs and explains one statement. False when the run ends with it (a
    // fatal statement, EXIT, standard output gone).
    bool explain(std::string_view line);

    // The run's exit status so far, as the shell's would be: 1 once a
    // statement was fatal or a SAVE or OPEN failed.
    int status() const;

    // The session's engine (work limits, inspection, the algebra).
    DBEngine& engine() { return engine_; }
    // Each explanation of a course-algebra expression ends with its SQL.
    void showSql(bool on) { showSql_ = on; }

  private:
    bool starting(std::string_view line) override;

    // Runs `line` and prints its explanation; throws std::bad_alloc.
    bool explainLine(std::string_view line);

    DBEngine engine_;
    bool colour_;
    bool saves_ = true;  // SAVE lines run
    bool showSql_ = false;
    int ended_ = 0;  // status of a run ended by a statement
};
