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

// The page behaves as a terminal: a fatal error abandons just its line; the
// shell's own commands speak of the page's console.
RunSettings settingsOfThePage() {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::AbandonLine;
    settings.atTerminal = true;
    settings.frontEnd = FrontEnd::WebPage;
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

// The lines of a link: a statement that would write a file, read one or
// end the session is passed over (the lines a replay hands on are not
// asked about: a link's line opens no script).
class LinkLines final : public LineListener {
  public:
    bool starting(std::string_view line) override {
        std::string_view word = firstToken(line);
        bool may = word != grammar::kSave && word != grammar::kOpen && word != grammar::kExit;
        passedOver = passedOver || !may;
        return may;
    }
    bool passedOver = false;
};

// The folder .help names, beside the page: the guide and the catalogue of
// messages are there (as Markdown, and as the pages the page links to).
constexpr std::string_view kHelpFolder = "help";

}  // namespace

WebSession::WebSession()
    : engine_(settingsOfThePage()),
      commands_(engine_, settings_,
                SettingsKeeper{[this](ShellSettings::Name, const ShellSettings&) {
                                   settingsChanged_ = true;
                                   return true;
                               },
                               "this browser"},
                false, kHelpFolder) {
    commands_.askWith([this](std::string_view question) {
        if (answer_) {
            return *answer_;
        }
        asked_ = question;
        return false;
    });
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

void WebSession::runShellCommand(std::string_view line, Ran& ran, Source source,
                                 std::optional<bool> answer) {
    ran.outcome = LineOutcome{};
    ran.outcome.logged = false;
    ran.notFromLink = source == Source::Link;
    ran.shellCommand = firstToken(line);
    settingsChanged_ = false;
    answer_ = answer;
    asked_.clear();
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
    ran.asked.swap(asked_);
    answer_.reset();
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
            settings_.line(ShellSettings::Name::Traces),
            settings_.line(ShellSettings::Name::Algebra)};
}

void WebSession::run(std::string_view line, Ran& ran, Source source, std::optional<bool> answer) {
    ran.explanation.clear();
    ran.notes.clear();
    ran.shown.reset();
    ran.shellCommand.clear();
    ran.settingsChanged = false;
    ran.notFromLink = false;
    ran.asked.clear();
    printed_.clear();
    if (DotCommands::isDotCommand(line)) {
        runShellCommand(line, ran, source, answer);
        return;
    }
    std::size_t before = engine_.commandLog().size();
    Algebra algebra = engine_.settings().algebra;
    std::unique_ptr<Explanation> explanation;
    {
        LineWatch watch(engine_);
        LinkLines link;
        if (source == Source::Link) {
            engine_.settings().listener = &link;
        }
        ran.outcome = runLine(line, engine_);
        engine_.settings().listener = nullptr;
        if (engine_.settings().algebra != algebra) {
            // An OPEN of a script in the course algebra switched to it: the
            // page's switch, and the settings a session is built again
            // with, follow.
            settings_.algebra = engine_.settings().algebra;
            ran.settingsChanged = true;
        }
        if (link.passedOver) {
            // Passed over, the line is no part of the session.
            ran.notFromLink = true;
            if (engine_.commandLog().size() > before) {
                engine_.removeCommand(before);
            }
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
            const ActedOn& acted = ran.outcome.acted;
            if (ran.outcome.end == LineEnd::Ran && acted.statement == ActedOn::Statement::Show) {
                if (acted.relation.empty()) {
                    ran.shown = explanation->result();
                } else if (const Relation* named = engine_.findRelation(acted.relation)) {
                    ran.shown = *named;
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
    engine_.settings().listener = nullptr;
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
