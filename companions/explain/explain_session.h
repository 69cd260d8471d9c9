// The engine of one run of dbms-explain, and the running of its statements.
//
// An ExplainSession holds an engine of its own with the sample relations of a
// new shell session, under the settings of a shell reading a script. Each
// statement runs through the line runner exactly as the shell runs a line,
// with an Explainer watching the evaluators of that line (not of the lines
// an OPEN replays); the statement, its tree and its notes are then printed
// through out(). What the statement itself prints is dropped: its outcome
// says how it ended, and the message that ended a refused or fatal one is
// shown with the explanation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "companions/explain/explainer.h"
#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "shell/line_runner.h"

// How the explainer shows the outcome of a statement that ran through the
// line runner; `message` gets what is shown with it (the message that ended
// the line, after its script line when a replayed line ended it).
Explainer::Outcome explainedOutcome(const LineOutcome& outcome, std::string& message);

class ExplainSession final : private LineListener {
  public:
    // `colour`: terminal colours in the explanations.
    explicit ExplainSession(bool colour);
    ~ExplainSession();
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

    // The session's engine (work limits, inspection).
    DBEngine& engine() { return engine_; }

  private:
    bool starting(std::string_view line) override;

    // Runs `line` and prints its explanation; throws std::bad_alloc.
    bool explainLine(std::string_view line);

    DBEngine engine_;
    bool colour_;
    int ended_ = 0;  // status of a run ended by a statement
    // While a statement runs: its explainer, made when the runner has
    // logged the line, and watching the evaluators.
    std::unique_ptr<Explainer> explainer_;
    std::optional<ObservedEvaluation> watching_;
    bool explaining_ = false;
};
