// The line runner; see line_runner.h.
#include "shell/line_runner.h"

#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// An ending of a replayed line that unwinds the OPENs around it to the
// outermost line, which reports it.
struct ReplayStopped {
    LineOutcome outcome;
};

// The script line running now, or no place outside a replay.
ScriptPlace currentPlace(const DBEngine& engine) {
    const std::vector<ReplayedScript>& replaying = engine.scriptsReplaying();
    if (replaying.empty()) {
        return {};
    }
    const ReplayedScript& script = replaying.back();
    return {script.file, script.lineNumber, std::string(script.line)};
}

// While the outermost line runs: the first failure reported, and the first
// failed SAVE or OPEN, each with the script line that printed it.
class ReportRecorder final : public ReportListener {
  public:
    ReportRecorder(LineOutcome& outcome, const DBEngine& engine)
        : outcome_(outcome),
          engine_(engine),
          fileFailures_(engine.fileFailures()),
          previous_(out().setReportListener(this)) {}
    ~ReportRecorder() { out().setReportListener(previous_); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    void reported(std::span<const std::string_view> parts) override {
        // SAVE and OPEN note their failure on the engine before they print it.
        bool fileFailure = engine_.fileFailures() != fileFailures_;
        fileFailures_ = engine_.fileFailures();
        if (outcome_.reported && (!fileFailure || outcome_.fileFailure)) {
            return;
        }
        try {
            LineReport report{{}, currentPlace(engine_)};
            for (std::string_view part : parts) {
                report.message += part;
            }
            if (fileFailure && !outcome_.fileFailure) {
                outcome_.fileFailure = report;
            }
            if (!outcome_.reported) {
                outcome_.reported = std::move(report);
            }
        } catch (const std::bad_alloc&) {
            // Too little memory to keep it; it was printed all the same, and
            // the statement that printed it must not fail for this.
        }
    }

  private:
    LineOutcome& outcome_;
    const DBEngine& engine_;
    std::size_t fileFailures_;
    ReportListener* previous_;
};

// How the line's processing was cut short, caught without allocating.
enum class Caught { Abandoned, Ended, Stopped, Interrupted, Limit, Memory };

void tellCompleted(DBEngine& engine, std::string_view stored) {
    if (LineListener* listener = engine.settings().listener) {
        listener->completed(stored);
    }
}

// A line cut short (interrupted, out of memory, past a work limit) leaves
// the command log; a line that replayed a script keeps its place, as the
// replayed lines before it keep theirs. Returns whether it stays logged.
bool dropUnfinished(std::size_t entry, DBEngine& engine) {
    if (entry + 1 == engine.commandLog().size()) {
        engine.removeCommand(entry);
        return false;
    }
    return entry < engine.commandLog().size();
}

// Inside a replay: hands the ending on to the outermost line.
[[noreturn]] void stopReplay(LineOutcome& outcome, DBEngine& engine) {
    if (outcome.place.file.empty()) {
        outcome.place = currentPlace(engine);
    }
    throw ReplayStopped{std::move(outcome)};
}

// Settles a line whose processing was cut short as `caught` says.
void settle(Caught caught, bool fatal, int status, std::size_t entry, std::string_view stored,
            bool replayed, LineOutcome& outcome, DBEngine& engine) {
    switch (caught) {
        case Caught::Abandoned:
            if (!fatal) {
                outcome.end = LineEnd::Refused;
                tellCompleted(engine, stored);
                return;
            }
            outcome.end = LineEnd::Fatal;
            if (engine.settings().errorPolicy == ErrorPolicy::EndRun) {
                outcome.endsRun = true;
                outcome.status = 1;
                if (replayed) {
                    stopReplay(outcome, engine);
                }
                return;
            }
            engine.removeCommand(entry);
            outcome.logged = false;
            return;
        case Caught::Ended:
            outcome.end = LineEnd::SessionEnded;
            outcome.endsRun = true;
            outcome.status = status;
            if (replayed) {
                stopReplay(outcome, engine);
            }
            return;
        case Caught::Stopped:
            // What a replayed line handed on; this line keeps its place when
            // the replay ends the run, and leaves the log like the line that
            // stopped it otherwise.
            if (!outcome.endsRun) {
                outcome.logged = dropUnfinished(entry, engine);
            }
            if (replayed) {
                stopReplay(outcome, engine);
            }
            if (outcome.end == LineEnd::OutOfMemory) {
                out().line(msg::kOutOfMemory);
            }
            return;
        case Caught::Interrupted:
        case Caught::Limit:
        case Caught::Memory:
            outcome.end = caught == Caught::Interrupted ? LineEnd::Interrupted
                          : caught == Caught::Limit     ? LineEnd::WorkLimit
                                                        : LineEnd::OutOfMemory;
            outcome.logged = dropUnfinished(entry, engine);
            if (outcome.end != LineEnd::OutOfMemory) {
                if (replayed) {
                    stopReplay(outcome, engine);
                }
                return;
            }
            if (replayed) {
                outcome.message = msg::kOutOfMemory;
                stopReplay(outcome, engine);
            }
            out().line(msg::kOutOfMemory);
            try {
                outcome.message = msg::kOutOfMemory;
            } catch (const std::bad_alloc&) {
                // The message is printed; the outcome goes without its text.
            }
            return;
    }
}

// Runs the line; how it ended goes into `outcome` (nullptr: a replayed line
// whose caller needs no outcome). A replayed line throws ReplayStopped for
// an ending that must unwind its replay. A line that runs to its end costs
// no more than the dispatch: the outcome is touched only when it did not.
void run(std::string_view line, DBEngine& engine, bool replayed, LineOutcome* outcome) {
    std::size_t entry = engine.commandLog().size();
    std::string_view stored;
    Caught caught = Caught::Abandoned;
    bool fatal = false;
    int status = 0;
    std::string message;
    try {
        stored = engine.storeCommands(line);
        LineListener* listener = engine.settings().listener;
        if (listener == nullptr || listener->starting(stored)) {
            par_line(TokenList(stored), engine);
        }
        tellCompleted(engine, stored);
        return;
    } catch (StatementAbandoned& abandoned) {
        fatal = abandoned.fatal;
        message.swap(abandoned.message);
    } catch (const SessionEnd& end) {
        caught = Caught::Ended;
        status = end.status;
    } catch (ReplayStopped& stopped) {
        // Settled here, while what the replayed line handed on still lives.
        LineOutcome own;
        LineOutcome& settled = outcome != nullptr ? *outcome : own;
        LineOutcome& inner = stopped.outcome;
        settled.end = inner.end;
        settled.endsRun = inner.endsRun;
        settled.status = inner.status;
        settled.message.swap(inner.message);
        std::swap(settled.place, inner.place);
        settle(Caught::Stopped, false, 0, entry, stored, replayed, settled, engine);
        return;
    } catch (const StatementInterrupted&) {
        caught = Caught::Interrupted;
    } catch (const WorkLimitReached&) {
        caught = Caught::Limit;
    } catch (const std::bad_alloc&) {
        caught = Caught::Memory;
    } catch (const std::length_error&) {
        caught = Caught::Memory;  // a size beyond what any container can hold
    }
    LineOutcome own;
    LineOutcome& settled = outcome != nullptr ? *outcome : own;
    settled.message.swap(message);
    settle(caught, fatal, status, entry, stored, replayed, settled, engine);
}

}  // namespace

LineOutcome runLine(std::string_view line, DBEngine& engine) {
    LineOutcome outcome;
    if (!engine.scriptsReplaying().empty()) {
        run(line, engine, true, &outcome);
        return outcome;
    }
    ReportRecorder recorder(outcome, engine);
    (void)engine.takeActedOn();  // what an earlier line left, were it run some other way
    try {
        run(line, engine, false, &outcome);
    } catch (const SessionEnd& end) {
        // Standard output failed while the ending was being printed.
        outcome.end = LineEnd::SessionEnded;
        outcome.endsRun = true;
        outcome.status = end.status;
    } catch (const std::bad_alloc&) {
        // Too little memory even to describe how the line ended: what was
        // settled stands, and the line is said to have run out of memory.
        outcome.end = LineEnd::OutOfMemory;
    }
    outcome.acted = engine.takeActedOn();
    return outcome;
}

void runReplayedLine(std::string_view line, DBEngine& engine) {
    run(line, engine, true, nullptr);
}

void parse(std::string_view line, DBEngine& engine) {
    if (!engine.scriptsReplaying().empty()) {
        runReplayedLine(line, engine);
        return;
    }
    LineOutcome outcome = runLine(line, engine);
    if (outcome.endsRun) {
        throw SessionEnd{outcome.status};
    }
    if (outcome.end == LineEnd::Interrupted) {
        throw StatementInterrupted{};
    }
    if (outcome.end == LineEnd::WorkLimit) {
        throw WorkLimitReached{};
    }
}

int runStatus(int status, const DBEngine& engine) {
    if (status == 0 && engine.settings().errorPolicy == ErrorPolicy::EndRun &&
        engine.fileFailureReported()) {
        return 1;
    }
    return status;
}
