// The shell at a terminal; see terminal_session.h.
#include "shell/terminal/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "language/algebra_command.h"
#include "shell/dot_completion.h"
#include "shell/explain/line_watch.h"
#include "shell/explain/notes.h"
#include "shell/explain/render.h"
#include "shell/installed_places.h"
#include "shell/terminal/messages.h"
#include "store/interrupt.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// The window's width in characters, or 0 when the terminal does not say.
std::size_t windowWidth() {
    // The width is asked of standard output, where the grid is printed; a failed call gives 0.
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

std::optional<SettingsFile> settingsFile() {
    std::optional<std::string> path = SettingsFile::location();
    if (!path) {
        return std::nullopt;
    }
    return SettingsFile(*path);
}

}  // namespace

// Members are initialised in the order the class declares them, so commands_ has to stay last: it
// is built from settings_, file_, colour_ and docs_. The keeper holds its own copy of the
// SettingsFile. NO_COLOR turns colour off even when set to the empty text.
TerminalSession::TerminalSession(DBEngine& engine)
    : engine_(engine),
      file_(settingsFile()),
      colour_(std::getenv("NO_COLOR") == nullptr),
      docs_(installedPlaces().docs),
      commands_(engine, settings_,
                file_ ? std::optional<SettingsKeeper>(file_->keeper()) : std::nullopt, colour_,
                docs_) {}

void TerminalSession::start(bool completes) {
    if (file_) {
        for (const std::string& note : file_->load(settings_)) {
            std::string text = note + "\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
    }
    // This comes after the file is loaded, so that the command line wins over it, and before
    // applySettings, which puts the result in force.
    if (engine_.settings().algebraChosen) {
        settings_.algebra = engine_.settings().algebra;  // the command line's, for this session
    }
    applySettings(settings_, engine_);
    if (engine_.courseAlgebra()) {
        announceAlgebra(engine_);
    }
    out().line(completes ? msg::kWelcome : msg::kWelcomePlain);
}

LineOutcome TerminalSession::runStatement(std::string_view line) {
    // Measured again for each statement, so a window resized between two of them is followed.
    engine_.settings().windowWidth = windowWidth();
    if (!settings_.notes) {
        return runLine(line, engine_);
    }
    // The watch has to exist before the line runs; with notes off none is made.
    LineWatch watch(engine_);
    LineOutcome outcome = runLine(line, engine_);
    // These outcomes get no notes: the statement was cut short, or the run is ending.
    if (outcome.end == LineEnd::Interrupted || outcome.end == LineEnd::OutOfMemory ||
        outcome.endsRun) {
        return outcome;
    }
    // Only the work on the notes is inside the try, so a failure here still returns the outcome
    // already obtained, while an exception from runLine goes on to the caller.
    try {
        std::unique_ptr<Explanation> explanation = watch.finish(line);
        std::vector<Note> notes = findNotes(*explanation, outcome, engine_);
        Output& o = out();
        if (!notes.empty() && !o.endsLine()) {
            o.put('\n');
        }
        renderNotes(o, explanation->line(), notes, colour_);
    } catch (const std::bad_alloc&) {
        // No room for the notes: the statement's own outcome stands.
    } catch (const StatementInterrupted&) {
        // Ctrl-C during the notes ends them; the statement has run.
        out().put('\n');
    }
    return outcome;
}

void TerminalSession::beforePrompt() const {
    Output& o = out();
    if (!o.endsLine()) {
        o.put('\n');
    }
}

void TerminalSession::lineTyped() const {
    // The Enter key's line break did not pass through out(), so it has to be told; beforePrompt
    // relies on endsLine.
    out().startsLine();
}

Completion TerminalSession::complete(std::string_view line, std::size_t cursor) const {
    if (DotCommands::isDotCommand(line)) {
        return completeDotCommand(line, cursor, engine_);
    }
    // The leading :: is needed, as the plain name would find this member function and hide the
    // free one.
    return ::complete(line, cursor, engine_);
}
