// The explainer behind one seam; see explanation.h.
#include "companions/check/explanation.h"

#include "companions/explain/explainer.h"
#include "language/token_list.h"
#include "shell/quiet_replay.h"
#include "store/output.h"

// Ties one statement to an explainer that watches its evaluation and then prints what it saw. Hand
// out `observer` before the line is evaluated, call `render` once its outcome is known, and ask
// `noted` last.
Explanation::Explanation(std::string_view line, const DBEngine& engine)
    : line_(line), explainer_(std::make_unique<Explainer>(line, TokenList(line), engine)) {}

Explanation::~Explanation() = default;

bool Explanation::noted() const {
    return explainer_->noteCount() > 0;
}

EvaluationObserver& Explanation::observer() {
    return *explainer_;
}

std::string Explanation::render(const LineOutcome& outcome, bool colour) {
    Explainer::Outcome shown = Explainer::Outcome::Done;
    std::string message;
    switch (outcome.end) {
        case LineEnd::Ran:
            // A line that ran to its end can still carry a reported message, which is shown under
            // the outcome Done.
            if (outcome.reported) {
                message = outcome.reported->message;
            }
            break;
        case LineEnd::Fatal:
        case LineEnd::SessionEnded:
            shown = Explainer::Outcome::Fatal;
            message = outcome.message;
            break;
        // Every other ending counts as a refusal.
        default:
            shown = Explainer::Outcome::Refused;
            message = outcome.message;
            break;
    }
    std::string text;
    Output into;
    into.captureInto(&text);
    into.line(line_);
    explainer_->render(into, shown, message, colour);
    // Flushed before `text` is returned, so that nothing written is left behind in `into`.
    into.flush();
    return text;
}
