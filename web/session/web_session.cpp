// The web page's session; see web_session.h.
#include "web/session/web_session.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/command_text.h"
#include "shell/explain/explain_session.h"
#include "shell/explain/explanation.h"
#include "shell/explain/line_watch.h"
#include "shell/explain/notes.h"
#include "shell/explain/render.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// The page behaves as a terminal: a fatal error abandons just its line.
RunSettings settingsOfThePage(LineListener* listener) {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::AbandonLine;
    settings.listener = listener;
    settings.atTerminal = true;
    return settings;
}

// Lines that only print, write files, replay a script or end the session:
// a rebuild from a command log leaves them logged but does not run them.
class SkipOutputAndFiles final : public LineListener {
  public:
    bool starting(std::string_view line) override {
        std::string_view word = firstToken(line);
        return word != grammar::kShow && word != grammar::kSave && word != grammar::kOpen &&
               word != grammar::kExit;
    }
};

// What a link's line may not do: write a file, read one, end the session.
bool linkMayRun(std::string_view line) {
    std::string_view word = firstToken(line);
    return word != grammar::kSave && word != grammar::kOpen && word != grammar::kExit;
}

}  // namespace

// The folder .help names, beside the page: the guide and the catalogue of
// messages are there (as Markdown, and as the pages the page links to).
constexpr std::string_view kHelpFolder = "help";

WebSession::WebSession()
    : engine_(settingsOfThePage(this)),
      commands_(engine_, settings_,
                SettingsKeeper{[this](ShellSettings::Name, const ShellSettings&) {
                                   settingsChanged_ = true;
                                   return true;
                               },
                               "this browser"},
                false, kHelpFolder) {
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
    if (source_ == Source::Link && engine_.scriptsReplaying().empty() && !linkMayRun(line)) {
        notFromLink_ = true;
        return false;
    }
    if (firstToken(line) == grammar::kSave) {
        saved_ = true;
    }
    return true;
}

void WebSession::runShellCommand(std::string_view line, Ran& ran, Source source) {
    ran.outcome = LineOutcome{};
    ran.outcome.logged = false;
    ran.notFromLink = source == Source::Link;
    ran.shellCommand = firstToken(line);
    ran.saved = !ran.notFromLink;  // .export writes a file
    settingsChanged_ = false;
    if (!ran.notFromLink) {
        try {
            if (!commands_.run(line)) {
                ran.outcome.end = LineEnd::SessionEnded;  // .quit, as EXIT
                ran.outcome.endsRun = true;
            }
        } catch (const std::bad_alloc&) {
            out().line(msg::kOutOfMemory);
        }
    }
    ran.settingsChanged = settingsChanged_;
    out().flush();
    ran.text.swap(printed_);
    printed_.clear();
    const CommandLog& log = engine_.commandLog();
    ran.logFrom = log.size();
    ran.logLines = 0;
    ran.logRuns = log.runsFrom(ran.logFrom);
}

void WebSession::applySettingLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        settings_.read(line);
    }
    applySettings(settings_, engine_);
}

std::vector<std::string> WebSession::settingLines() const {
    return {settings_.line(ShellSettings::Name::Notes), settings_.line(ShellSettings::Name::Mode),
            settings_.line(ShellSettings::Name::Traces)};
}

void WebSession::run(std::string_view line, Ran& ran, Source source) {
    ran.explanation.clear();
    ran.notes.clear();
    ran.shown.reset();
    ran.shellCommand.clear();
    ran.settingsChanged = false;
    printed_.clear();
    if (DotCommands::isDotCommand(line)) {
        runShellCommand(line, ran, source);
        return;
    }
    std::size_t before = engine_.commandLog().size();
    saved_ = false;
    source_ = source;
    notFromLink_ = false;
    std::unique_ptr<Explanation> explanation;
    {
        LineWatch watch(engine_);
        ran.outcome = runLine(line, engine_);
        source_ = Source::Typed;
        ran.saved = saved_;
        ran.notFromLink = notFromLink_;
        if (notFromLink_ && engine_.commandLog().size() > before) {
            // Passed over, the line is no part of the session.
            engine_.removeCommand(before);
            ran.outcome.logged = false;
        }
        out().flush();
        // The two texts trade places: each keeps the room it had, so a line
        // that prints as much as the one before allocates nothing.
        ran.text.swap(printed_);
        printed_.clear();
        try {
            explanation = watch.finish(line);
        } catch (const std::bad_alloc&) {
            // The line has run; only what explains it is missing.
        }
    }
    try {
        if (explanation) {
            std::string message;
            Verdict verdict = verdictOf(ran.outcome, message);
            std::vector<Note> notes;
            if (settings_.notes) {
                notes = findNotes(*explanation, ran.outcome, engine_);
            }
            Output rendered;
            rendered.captureInto(&ran.explanation);
            renderExplanation(rendered, *explanation, verdict, message, notes, false);
            rendered.flush();
            rendered.captureInto(&ran.notes);
            renderNotes(rendered, explanation->line(), notes, false);
            rendered.flush();
            if (!explanation->explains() && ran.notes.empty()) {
                ran.explanation.clear();
            }
            TokenList tokens = explanation->tokens();
            if (ran.outcome.end == LineEnd::Ran && tokens.front() == grammar::kShow &&
                tokens.hasAtLeast(2)) {
                if (const Relation* named = engine_.findRelation(tokens.at(1))) {
                    ran.shown = *named;
                } else {
                    ran.shown = explanation->result();
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ran.explanation.clear();
        ran.notes.clear();
        ran.shown.reset();
    }
    const CommandLog& log = engine_.commandLog();
    ran.logFrom = before <= log.size() ? before : log.size();
    ran.logLines = log.size() - ran.logFrom;
    ran.logRuns = log.runsFrom(ran.logFrom);
}

std::string WebSession::explain(std::string_view line) {
    printed_.clear();
    {
        // On copies of the session's relations; a SAVE in it writes nothing.
        ExplainSession scratch(engine_, false);
        scratch.explain(line);
    }
    out().flush();
    return std::exchange(printed_, {});
}

std::vector<WebSession::Unbuilt> WebSession::rebuild(std::string_view logText) {
    SkipOutputAndFiles skip;
    engine_.settings().listener = &skip;
    std::vector<Unbuilt> unbuilt;
    {
        QuietOutput quiet;
        std::size_t number = 0;
        while (!logText.empty()) {
            std::size_t end = logText.find('\n');
            std::string_view line = logText.substr(0, end);
            logText.remove_prefix(end == std::string_view::npos ? logText.size() : end + 1);
            ++number;
            LineOutcome outcome = runLine(line, engine_);
            if (outcome.end != LineEnd::Ran && outcome.end != LineEnd::Refused) {
                unbuilt.push_back({number, std::string(line), std::move(outcome)});
            }
        }
    }
    engine_.settings().listener = this;
    printed_.clear();
    return unbuilt;
}

std::string WebSession::saveText() const {
    std::string text;
    for (std::string_view line : engine_.scriptLines(engine_.commandLog().size())) {
        text += line;
        text += '\n';
    }
    return text;
}

Completion WebSession::complete(std::string_view line, std::size_t cursor) const {
    return ::complete(line, cursor, engine_);
}
