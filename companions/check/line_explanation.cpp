// The shell's explanations behind one seam; see line_explanation.h.
#include "companions/check/line_explanation.h"

#include "language/token_list.h"
#include "shell/explain/explanation.h"
#include "shell/explain/notes.h"
#include "shell/explain/render.h"
#include "store/output.h"

LineExplanation::LineExplanation(std::string_view line, const DBEngine& engine)
    : explanation_(std::make_unique<Explanation>(line, TokenList(line), engine)) {
    // What an UPDATE or a DELETE is about to change, as the shell's notes
    // read it (nothing for any other statement).
    explanation_->noteChangeTarget(engine);
}

// Defined here, where Explanation and Note are complete types, which destroying the unique_ptr and
// the vector requires.
LineExplanation::~LineExplanation() = default;

EvaluationObserver& LineExplanation::observer() {
    return *explanation_;
}

void LineExplanation::finish(const LineOutcome& outcome, const DBEngine& after) {
    outcome_ = outcome;
    notes_ = findNotes(*explanation_, outcome, after);
}

bool LineExplanation::noted() const {
    return !notes_.empty();
}

std::string LineExplanation::render(bool colour) const {
    std::string message;
    Verdict verdict = verdictOf(outcome_, message);
    std::string text;
    Output into;
    into.captureInto(&text);
    into.line(explanation_->line());
    renderExplanation(into, *explanation_, verdict, message, notes_, colour);
    into.flush();
    return text;
}
