// The explanation of one line of a check, as dbms-check shows it.
//
// A thin seam over the shell's explanations (shell/explain/), so that the
// checker depends on them in one place: a LineExplanation is made once the
// line runner has stored the line (the view must stay valid while it lives:
// the engine's command log keeps it), watches the evaluation of that line
// through `observer`, is finished with how the line ended, and renders the
// tree and the notes, each note with a caret under the token it is about,
// exactly as dbms-explain prints them for the statement.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "shell/line_runner.h"

class Explanation;
struct Note;

class LineExplanation {
  public:
    // `line`: the statement as the engine's command log stores it.
    LineExplanation(std::string_view line, const DBEngine& engine);
    ~LineExplanation();
    LineExplanation(const LineExplanation&) = delete;
    LineExplanation& operator=(const LineExplanation&) = delete;

    EvaluationObserver& observer();

    // Once the line has run: how it ended, and the engine after it (the
    // notes name what the catalogue then holds).
    void finish(const LineOutcome& outcome, const DBEngine& after);

    // After `finish`: whether there is a note on the line.
    bool noted() const;
    // After `finish`: the statement, then its tree and notes as dbms-explain
    // prints them (indented by two blanks under the statement).
    std::string render(bool colour) const;

  private:
    std::unique_ptr<Explanation> explanation_;
    std::vector<Note> notes_;
    LineOutcome outcome_;
};
