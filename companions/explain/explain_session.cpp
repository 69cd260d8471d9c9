// Running and explaining statements; see explain_session.h.
#include "companions/explain/explain_session.h"

#include <new>

#include "companions/explain/explainer.h"
#include "shell/dispatcher.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace m = msg::explain;

namespace {

// A shell reading a script: a fatal error ends the run.
RunSettings settingsOfAScript(LineListener* listener) {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::EndRun;
    settings.listener = listener;
    return settings;
}

// The message that ended a line, after the script line where it did when
// that was a line an OPEN replayed.
std::string withPlace(const LineOutcome& outcome) {
    std::string where = placeText(outcome.place);
    return where.empty() ? outcome.message : where + ": " + outcome.message;
}

}  // namespace

Explainer::Outcome explainedOutcome(const LineOutcome& outcome, std::string& message) {
    switch (outcome.end) {
        case LineEnd::Ran:
        case LineEnd::SessionEnded:
            // A change statement that reported a failure went no further.
            if (outcome.reported) {
                message = outcome.reported->message;
            }
            return outcome.status != 0 && outcome.end == LineEnd::SessionEnded
                       ? Explainer::Outcome::Fatal
                       : Explainer::Outcome::Done;
        case LineEnd::Fatal:
            message = withPlace(outcome);
            return Explainer::Outcome::Fatal;
        default:
            message = withPlace(outcome);
            return Explainer::Outcome::Refused;
    }
}

ExplainSession::ExplainSession(bool colour) : engine_(settingsOfAScript(this)), colour_(colour) {
    QuietOutput quiet;
    loadSampleCatalogue(engine_);
}

ExplainSession::~ExplainSession() = default;

LineOutcome ExplainSession::replay(const std::string& script) {
    LineOutcome outcome = replayQuietly(script, engine_);
    if (outcome.endsRun) {
        ended_ = outcome.status;
    }
    return outcome;
}

int ExplainSession::status() const {
    return ended_ != 0 ? ended_ : runStatus(0, engine_);
}

bool ExplainSession::starting(std::string_view line) {
    // The line a statement is; the lines an OPEN of it replays run unobserved.
    if (explaining_ && engine_.scriptsReplaying().empty()) {
        explaining_ = false;
        TokenList tokens(line);
        explainer_ = std::make_unique<Explainer>(line, tokens, engine_);
        explainer_->noteChangeTarget(engine_);
        if (tokens.front() != grammar::kOpen) {
            watching_.emplace(engine_, *explainer_);
        }
    }
    return true;
}

bool ExplainSession::explain(std::string_view line) {
    try {
        return explainLine(line);
    } catch (const std::bad_alloc&) {
        watching_.reset();
        explainer_.reset();
        explaining_ = false;
        out().line(msg::kOutOfMemory);
        return true;
    }
}

bool ExplainSession::explainLine(std::string_view line) {
    Output& o = out();
    o.line(line);
    LineOutcome outcome;
    explaining_ = true;
    {
        QuietOutput quiet;
        outcome = runLine(line, engine_);
    }
    watching_.reset();
    explaining_ = false;
    if (!explainer_) {
        // The line could not even be logged (too long to hold): nothing was
        // evaluated, so there is no tree, only how it ended.
        explainer_ = std::make_unique<Explainer>(line, TokenList(line), engine_);
    }
    std::unique_ptr<Explainer> explainer = std::move(explainer_);
    std::string message;
    Explainer::Outcome shown = explainedOutcome(outcome, message);
    if (outcome.end == LineEnd::Ran && outcome.fileFailure) {
        // A SAVE or OPEN that failed, or a script it opened that failed.
        const LineReport& failure = *outcome.fileFailure;
        std::string where = placeText(failure.place);
        o.write("  ");
        o.write(m::kFailed);
        if (!where.empty()) {
            o.write(where);
            o.write(": ");
        }
        o.line(failure.message);
    }
    explainer->render(o, shown, message, colour_);
    if (outcome.endsRun) {
        ended_ = outcome.status;
        return false;
    }
    return true;
}
