// Running and explaining statements; see explain_session.h.
#include "shell/explain/explain_session.h"

#include <memory>
#include <new>

#include "engine/command_text.h"
#include "shell/explain/explanation.h"
#include "shell/explain/line_watch.h"
#include "shell/explain/messages.h"
#include "shell/explain/notes.h"
#include "shell/explain/render.h"
#include "shell/line_runner.h"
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
    // Only the pointer is kept, so the listener must live as long as the engine that gets these
    // settings. ExplainSession passes itself, and a copied session's engine would still report to
    // the first one.
    settings.listener = listener;
    return settings;
}

}  // namespace

ExplainSession::ExplainSession(bool colour) : engine_(settingsOfAScript(this)), colour_(colour) {
    QuietOutput quiet;
    loadSampleCatalogue(engine_);
}

ExplainSession::ExplainSession(const DBEngine& session, bool colour)
    : engine_(settingsOfAScript(this)), colour_(colour), saves_(false) {
    copyCatalogue(session, engine_);
    engine_.setAlgebra(session.settings().algebra);
}

LineOutcome ExplainSession::replay(const std::string& script) {
    LineOutcome outcome = replayQuietly(script, engine_);
    if (outcome.endsRun) {
        ended_ = outcome.status;
    }
    return outcome;
}

int ExplainSession::status() const {
    // A status other than 0 from the statement that ended the run wins. An EXIT with status 0
    // leaves ended_ at 0, so the engine's own record still decides.
    return ended_ != 0 ? ended_ : runStatus(0, engine_);
}

bool ExplainSession::starting(std::string_view line) {
    return saves_ || firstToken(line) != grammar::kSave;
}

bool ExplainSession::explain(std::string_view line) {
    try {
        return explainLine(line);
    } catch (const std::bad_alloc&) {
        out().line(msg::kOutOfMemory);
        return true;
    }
}

bool ExplainSession::explainLine(std::string_view line) {
    Output& o = out();
    o.line(line);
    LineOutcome outcome;
    std::unique_ptr<Explanation> explanation;
    {
        // The watch lives for this one line only: finish() takes the explanation out, and the
        // block ends the watch before anything is rendered.
        LineWatch watch(engine_);
        {
            // Silences the statement alone. If this reached past runLine, the explanation printed
            // below would be dropped as well.
            QuietOutput quiet;
            outcome = runLine(line, engine_);
        }
        explanation = watch.finish(line);
    }
    std::string message;
    Verdict shown = verdictOf(outcome, message);
    if (outcome.end == LineEnd::Ran && outcome.fileFailure) {
        // A SAVE or OPEN that failed, or a script it opened that failed.
        const LineReport& failure = *outcome.fileFailure;
        // Empty when the failure has no place to name; then the message follows kFailed directly,
        // without a stray colon.
        std::string where = placeText(failure.place);
        o.write("  ");
        o.write(m::kFailed);
        if (!where.empty()) {
            o.write(where);
            o.write(": ");
        }
        o.line(failure.message);
    }
    renderExplanation(o, *explanation, shown, message, findNotes(*explanation, outcome, engine_),
                      colour_);
    if (showSql_ && explanation->sql()) {
        o.lineOf(m::kSql, *explanation->sql());
    }
    // Tested after rendering, so the statement that ends the run is still explained.
    if (outcome.endsRun) {
        ended_ = outcome.status;
        return false;
    }
    return true;
}
