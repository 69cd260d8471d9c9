// Quiet replays; see quiet_replay.h.
#include "shell/quiet_replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/command_text.h"
#include "engine/script_file.h"
#include "store/grammar.h"
#include "store/output.h"

namespace {

// Passes over the SAVE lines of a replay; every other line runs.
class SkipSaves final : public LineListener {
  public:
    explicit SkipSaves(LineListener* next) : next_(next) {}
    bool starting(std::string_view line) override {
        // A SAVE line is refused here before the next listener is asked, so that listener never
        // hears of it starting. With no next listener, every other line is let through.
        return firstToken(line) != grammar::kSave && (next_ == nullptr || next_->starting(line));
    }
    void completed(std::string_view line) override {
        if (next_ != nullptr) {
            next_->completed(line);
        }
    }

  private:
    LineListener* next_;
};

bool readableFile(const std::string& path) {
    int error = 0;
    // Tries a real open through the script opener and closes it at once; the reason for a failure
    // is dropped, as callers need only yes or no.
    int fd = scriptfile::openToRead(path, error);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

QuietOutput::QuietOutput() {
    // What was printed before this object existed is flushed first, so that only later output is
    // dropped.
    out().flush();
    out().discard(true);
}

QuietOutput::~QuietOutput() {
    out().discard(false);
}

LineOutcome replayQuietly(std::string_view name, DBEngine& engine) {
    RunSettings& settings = engine.settings();
    LineListener* previous = settings.listener;
    // Wraps the listener already installed, if there is one, so it still hears of the replay's
    // other lines.
    SkipSaves skip(previous);
    settings.listener = &skip;
    LineOutcome outcome;
    {
        QuietOutput quiet;
        std::string line(grammar::kOpen);
        line += ' ';
        line += name;
        line += " ;";
        outcome = runLine(line, engine);
    }
    settings.listener = previous;
    return outcome;
}

void copyCatalogue(const DBEngine& from, DBEngine& into) {
    from.forEachRelation([&into](const Relation& relation) { into.createTable(relation); });
    into.sets().learnFrom(from.sets());
}

std::string placeText(const ScriptPlace& place) {
    if (place.file.empty()) {
        return {};
    }
    return place.file + ", line " + std::to_string(place.lineNumber);
}

ScriptName nameScript(std::string& name) {
    // "nest.txt" is cut to "nest", unless "nest.txt.txt" can be read: then the name stays whole,
    // as ".txt" is added to it again below.
    if (name.ends_with(".txt") && !readableFile(name + ".txt")) {
        name.resize(name.size() - 4);
    }
    // Tested before the file is, so "my nest" is Blank even when "my nest.txt" exists.
    if (std::any_of(name.begin(), name.end(), isWhiteSpace)) {
        return ScriptName::Blank;
    }
    return readableFile(name + ".txt") ? ScriptName::Usable : ScriptName::Unreadable;
}
