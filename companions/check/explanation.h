// The explainer's account of one statement, as dbms-check shows it.
//
// A thin seam over dbms-explain's Explainer, so that the checker depends on
// it in one place: an Explanation is made once the line runner has stored
// the line (the view must stay valid while the Explanation lives: the
// engine's command log keeps it), watches the evaluation of that line
// through `observer`, and renders the tree and the notes, with a caret under
// every token a note is about, exactly as dbms-explain would print them for
// the statement.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "shell/line_runner.h"

class Explainer;

class Explanation {
  public:
    // `line`: the statement as the engine's command log stores it.
    Explanation(std::string_view line, const DBEngine& engine);
    ~Explanation();
    Explanation(const Explanation&) = delete;
    Explanation& operator=(const Explanation&) = delete;

    EvaluationObserver& observer();

    // The statement, then its tree and notes as dbms-explain prints them
    // (indented by two blanks under the statement); `outcome` is how the
    // line ended.
    std::string render(const LineOutcome& outcome, bool colour);
    // After `render`: whether it printed a note.
    bool noted() const;

  private:
    std::string_view line_;
    std::unique_ptr<Explainer> explainer_;
};
