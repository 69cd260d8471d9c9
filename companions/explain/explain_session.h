// The engine of one run of dbms-explain, and the running of its statements.
//
// An ExplainSession holds an engine of its own with the sample relations of a
// new shell session. `explain` runs one statement exactly as the shell runs
// a line (the command log, the tokenizer and the dispatcher), with an
// Explainer watching the evaluators, and then prints the statement, the tree
// and the notes through out(). What the statement itself prints is captured
// and dropped, but for the message that ended a refused or fatal statement.
// Fatal statements end the run with status 1, as in a shell reading a script.
#pragma once

#include <string>
#include <string_view>

#include "engine/db_engine.h"

class ExplainSession {
  public:
    // `colour`: terminal colours in the explanations.
    explicit ExplainSession(bool colour);

    // Replays `script`.txt as a typed OPEN would, with its output discarded.
    // False when a fatal line ended the replay; `message` is then its message.
    bool replay(const std::string& script, std::string& message);

    // Runs and explains one statement. False when the run ends with it (a
    // fatal statement, or EXIT).
    bool explain(std::string_view line);

    // 0, or 1 once a statement was fatal.
    int status() const { return status_; }

    // The session's engine (work limits, inspection).
    DBEngine& engine() { return engine_; }

  private:
    DBEngine engine_;
    bool colour_;
    int status_ = 0;
};
