// The web page's session; see web_session.h.
#include "web/session/web_session.h"

#include <sys/stat.h>

#include <new>
#include <utility>

#include "companions/explain/explain_session.h"
#include "companions/explain/explainer.h"
#include "engine/command_text.h"
#include "language/evaluation_observer.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "store/output.h"

// The evaluators' reports of one line, handed on to its explainer; the last
// result an evaluation returned is kept, which for SHOW of an expression is
// the outermost one, the relation SHOW displays.
class LineWatch final : public EvaluationObserver {
  public:
    LineWatch(DBEngine& engine, Explainer& explainer)
        : explainer_(explainer), watching_(engine, *this) {}

    std::optional<Relation> lastResult;

    void entered(std::string_view token) override { explainer_.entered(token); }
    void recognised(Form form, std::string_view token) override {
        explainer_.recognised(form, token);
    }
    void listRead(TokenList list) override { explainer_.listRead(list); }
    void nameTaken(std::string_view token) override { explainer_.nameTaken(token); }
    void operandNamed(std::string_view token, const Relation& relation) override {
        explainer_.operandNamed(token, relation);
    }
    void endedEmpty(Ending why, std::string_view token) override {
        explainer_.endedEmpty(why, token);
    }
    void left(const Relation& result, TokenList tokensLeft) override {
        explainer_.left(result, tokensLeft);
        lastResult = result;
    }
    void conditionStarted(TokenList tokens, const Relation& relation) override {
        explainer_.conditionStarted(tokens, relation);
    }
    void conditionChose(std::size_t tuples) override { explainer_.conditionChose(tuples); }

  private:
    Explainer& explainer_;
    ObservedEvaluation watching_;
};

WatchedLine::WatchedLine(DBEngine& engine) : engine_(engine) {}

WatchedLine::~WatchedLine() = default;

void WatchedLine::begin(std::string_view line) {
    if (!armed_ || !engine_.scriptsReplaying().empty()) {
        return;
    }
    armed_ = false;
    TokenList tokens(line);
    explainer_ = std::make_unique<Explainer>(line, tokens, engine_);
    explainer_->noteChangeTarget(engine_);
    if (tokens.front() != "OPEN") {
        watch_ = std::make_unique<LineWatch>(engine_, *explainer_);
    }
}

void WatchedLine::finish(std::string_view line, const LineOutcome& outcome,
                         std::string& explanation, std::string* notes) {
    armed_ = false;
    if (watch_) {
        lastResult_ = std::move(watch_->lastResult);
        watch_.reset();
    }
    std::unique_ptr<Explainer> explainer = std::move(explainer_);
    if (!explainer) {
        // Not even logged (too long to hold): nothing was evaluated.
        explainer = std::make_unique<Explainer>(line, TokenList(line), engine_);
    }
    std::string message;
    Explainer::Outcome shown = explainedOutcome(outcome, message);
    Output rendered;
    rendered.captureInto(&explanation);
    explainer->render(rendered, shown, message, false);
    rendered.flush();
    if (notes != nullptr) {
        rendered.captureInto(notes);
        explainer->renderNotes(rendered, false);
        rendered.flush();
        if (!explainer->explains() && notes->empty()) {
            explanation.clear();
        }
    }
}

namespace {

// The page behaves as a terminal: a fatal error abandons just its line.
RunSettings settingsOfThePage(LineListener* listener) {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::AbandonLine;
    settings.listener = listener;
    settings.atTerminal = true;
    return settings;
}

// Lines that only print, write files or replay a script: a rebuild from a
// command log leaves them logged but does not run them.
class SkipOutputAndFiles final : public LineListener {
  public:
    bool starting(std::string_view line) override {
        std::string_view word = firstToken(line);
        return word != "SHOW" && word != "SAVE" && word != "OPEN";
    }
};

// A scratch engine's listener while one line is explained in it: watches
// that line, and passes over a SAVE (the scratch's log is not the session's).
class ScratchLine final : public LineListener {
  public:
    explicit ScratchLine(WatchedLine& watched) : watched_(watched) {}
    bool starting(std::string_view line) override {
        watched_.begin(line);
        return firstToken(line) != "SAVE";
    }

  private:
    WatchedLine& watched_;
};

}  // namespace

WebSession::WebSession() : engine_(settingsOfThePage(this)), watched_(engine_) {
    // The runtime starts with a mask that leaves a new file no permission at
    // all; SAVE gives a new script what a plain create would give it, so
    // take the mask a system starts a user with.
    ::umask(022);
    out().captureInto(&printed_);
}

WebSession::~WebSession() {
    out().flush();
    out().captureInto(nullptr);
}

std::string WebSession::start() {
    loadSampleCatalogue(engine_);
    out().flush();
    return std::exchange(printed_, {});
}

bool WebSession::starting(std::string_view line) {
    watched_.begin(line);
    return true;
}

WebSession::Ran WebSession::run(std::string_view line) {
    Ran ran;
    std::size_t before = engine_.commandLog().size();
    watched_.arm();
    ran.outcome = runLine(line, engine_);
    out().flush();
    ran.text = std::exchange(printed_, {});
    try {
        watched_.finish(line, ran.outcome, ran.explanation, &ran.notes);
        TokenList tokens(line);
        if (ran.outcome.end == LineEnd::Ran && tokens.size() > 1 && tokens.front() == "SHOW") {
            if (const Relation* named = engine_.findRelation(tokens.at(1))) {
                ran.shown = *named;
            } else {
                ran.shown = std::move(watched_.lastResult());
            }
        }
    } catch (const std::bad_alloc&) {
        // The line has run; only what explains it is missing.
        ran.explanation.clear();
        ran.notes.clear();
        ran.shown.reset();
    }
    watched_.lastResult().reset();
    const CommandLog& log = engine_.commandLog();
    ran.logFrom = before <= log.size() ? before : log.size();
    for (std::size_t i = ran.logFrom; i < log.size(); ++i) {
        ran.logged.emplace_back(log[i]);
    }
    return ran;
}

std::string WebSession::explain(std::string_view line) {
    DBEngine scratch(settingsOfThePage(nullptr));
    engine_.forEachRelation(
        [&scratch](const Relation& relation) { scratch.createTable(relation); });
    WatchedLine watched(scratch);
    ScratchLine listener(watched);
    scratch.settings().listener = &listener;
    LineOutcome outcome;
    {
        QuietOutput quiet;
        watched.arm();
        outcome = runLine(line, scratch);
    }
    printed_.clear();
    std::string text(line);
    text += '\n';
    std::string explanation;
    watched.finish(line, outcome, explanation, nullptr);
    return text + explanation;
}

std::optional<LineOutcome> WebSession::rebuild(const std::vector<std::string>& lines) {
    SkipOutputAndFiles skip;
    engine_.settings().listener = &skip;
    std::optional<LineOutcome> stopped;
    {
        QuietOutput quiet;
        for (const std::string& line : lines) {
            LineOutcome outcome = runLine(line, engine_);
            if (outcome.end == LineEnd::OutOfMemory || outcome.end == LineEnd::SessionEnded) {
                stopped = std::move(outcome);
                break;
            }
        }
    }
    engine_.settings().listener = this;
    printed_.clear();
    return stopped;
}

std::string WebSession::saveText() const {
    std::string text;
    const CommandLog& log = engine_.commandLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (!leftOutOfScripts(log[i])) {
            text += log[i];
            text += '\n';
        }
    }
    return text;
}

Completion WebSession::complete(std::string_view line, std::size_t cursor) const {
    return ::complete(line, cursor, engine_);
}

std::string WebSession::typeText(const Attribute& attribute) {
    Output& o = out();
    o.flush();
    std::string text;
    o.captureInto(&text);
    Attribute::writeType(attribute.typeRef(), attribute.getVarcharLength());
    o.flush();
    o.captureInto(&printed_);
    return text;
}
