// Running and explaining statements; see explain_session.h.
#include "companions/explain/explain_session.h"

#include <new>
#include <optional>

#include "companions/explain/explainer.h"
#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "shell/sample_catalogue.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// The last line of what a statement printed: the message that ended it,
// since a statement that ends early prints its message last.
std::string_view lastLine(std::string_view text) {
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::size_t start = text.rfind('\n');
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

// What a statement prints is wanted only for its last line; a statement may
// print without end (the traces of a large product).
constexpr std::size_t kKeepOfAStatement = std::size_t{1} << 16;

// Sends what is printed meanwhile into `sink` (its end only), and back to
// standard output at the end of its scope.
class Captured {
  public:
    explicit Captured(std::string& sink) {
        out().flush();
        out().captureInto(&sink, kKeepOfAStatement);
    }
    ~Captured() {
        out().flush();
        out().captureInto(nullptr);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
};

}  // namespace

ExplainSession::ExplainSession(bool colour) : colour_(colour) {
    Output& o = out();
    o.flush();
    o.discard(true);
    loadSampleCatalogue(engine_);
    o.flush();
    o.discard(false);
}

bool ExplainSession::replay(const std::string& script, std::string& message) {
    std::string captured;
    bool ended = false;
    {
        Captured capture(captured);
        std::string line = "OPEN " + script + " ;";
        try {
            par_line(TokenList(line), engine_);
        } catch (const SessionEnd& end) {
            ended = end.status != 0;
        } catch (const StatementAbandoned& abandoned) {
            ended = abandoned.fatal;
        }
    }
    if (ended) {
        message = lastLine(captured);
        status_ = 1;
    }
    return !ended;
}

bool ExplainSession::explain(std::string_view line) {
    Output& o = out();
    o.line(line);
    std::string captured;
    std::string_view stored = engine_.storeCommands(line);
    TokenList list(stored);
    Explainer explainer(stored, list, engine_);
    explainer.noteChangeTarget(engine_);
    Explainer::Outcome outcome = Explainer::Outcome::Done;
    bool goOn = true;
    {
        Captured capture(captured);
        try {
            // Lines that OPEN replays are not this statement's; they run unobserved.
            std::optional<ObservedEvaluation> watching;
            if (list.front() != "OPEN") {
                watching.emplace(explainer);
            }
            par_line(list, engine_);
        } catch (const StatementAbandoned& abandoned) {
            outcome = abandoned.fatal ? Explainer::Outcome::Fatal : Explainer::Outcome::Refused;
        } catch (const SessionEnd& end) {
            if (end.status != 0) {
                outcome = Explainer::Outcome::Fatal;
            }
            goOn = false;
        } catch (const std::bad_alloc&) {
            o.line(msg::kOutOfMemory);
            outcome = Explainer::Outcome::Refused;
        }
    }
    if (outcome == Explainer::Outcome::Fatal) {
        status_ = 1;
        goOn = false;
    }
    explainer.render(o, outcome, lastLine(captured), colour_);
    return goOn;
}
