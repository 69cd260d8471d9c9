// Read loop; see read_loop.h.
#include "shell/read_loop.h"

#include <poll.h>
#include <unistd.h>

#include <new>
#include <string>

#include "engine/command_text.h"
#include "engine/line_reader.h"
#include "engine/statement_error.h"
#include "shell/completion.h"
#include "shell/line_runner.h"
#include "shell/terminal/file_io.h"
#include "shell/terminal/line_editor.h"
#include "shell/terminal/messages.h"
#include "shell/terminal/recovery_file.h"
#include "shell/terminal/terminal_session.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// How the loop ended: the status, and whether it was a clean end of what
// the person typed (the end of input, or an EXIT they typed; not an EXIT
// inside a script they opened, nor a fatal error).
struct LoopEnd {
    int status = 0;
    bool clean = true;
};

// The loop of one session: the engine, and at a terminal its recovery file
// and what the shell adds for a person there.
class ReadLoop {
  public:
    ReadLoop(DBEngine& engine, RecoveryFile* recovery, TerminalSession* terminal)
        : engine_(engine), recovery_(recovery), terminal_(terminal) {}

    LoopEnd run() {
        if (engine_.settings().atTerminal && LineEditor::built()) {
            editedLoop();
        } else {
            plainLoop();
        }
        if (terminal_ != nullptr) {
            terminal_->askWith(nullptr);  // it asked through the loop's input
        }
        return end_;
    }

  private:
    // Before each prompt: what the statements appended reaches the disk.
    void syncRecovery() {
        if (recovery_ != nullptr) {
            recovery_->sync();
        }
    }

    // Runs a typed line; false when the run ends with it. The recovery file
    // learns whether it replayed the file of an ended session. Ctrl-C
    // pressed while the program waited for input must not cut short the
    // statement that follows, so an older request is forgotten.
    bool runTypedLine(std::string_view line) {
        if (terminal_ != nullptr) {
            terminal_->lineTyped();
            if (terminal_->isShellCommand(line)) {
                interruptRequested = 0;
                if (!terminal_->runShellCommand(line)) {
                    end_ = {0, true};  // .quit, as EXIT typed
                    return false;
                }
                return true;
            }
        }
        if (recovery_ != nullptr) {
            recovery_->typedLineStarts();
        }
        interruptRequested = 0;
        LineOutcome outcome =
            terminal_ != nullptr ? terminal_->runStatement(line) : runLine(line, engine_);
        if (outcome.end == LineEnd::Interrupted) {
            out().put('\n');
        }
        if (recovery_ != nullptr) {
            recovery_->typedLineEnded(outcome);
        }
        if (outcome.endsRun) {
            end_.status = outcome.status;
            end_.clean = outcome.status == 0 && outcome.place.file.empty();
            return false;
        }
        return true;
    }

    // Reads the next line; false when it was too long to hold, which is said
    // as for a statement that ran out of memory (the line is dropped).
    static bool readLine(LineReader& input, std::string_view& line, LineReader::Status& status) {
        try {
            status = input.next(line);
            return true;
        } catch (const std::bad_alloc&) {
            out().line(msg::kOutOfMemory);
            return false;
        }
    }

    // A yes to a question: "y" or "yes" in any case, blanks around it allowed.
    static bool yes(std::string_view answer) {
        while (!answer.empty() && isWhiteSpace(answer.front())) {
            answer.remove_prefix(1);
        }
        while (!answer.empty() && isWhiteSpace(answer.back())) {
            answer.remove_suffix(1);
        }
        std::string word;
        for (char c : answer) {
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return word == "y" || word == "yes";
    }

    // The plain loop: prompt, read a line, run it, until end of input.
    void plainLoop() {
        Output& o = out();
        LineReader input(STDIN_FILENO);
        std::string_view line;
        if (terminal_ != nullptr) {
            // A question is answered on the next line read; Ctrl-C, Ctrl-D
            // or a line too long to hold answer no.
            terminal_->askWith([&input, &o](std::string_view question) {
                o.write(question);
                o.flush();
                std::string_view answer;
                LineReader::Status status = LineReader::Status::End;
                return readLine(input, answer, status) && status == LineReader::Status::Line &&
                       yes(answer);
            });
        }
        for (;;) {
            if (terminal_ != nullptr) {
                terminal_->beforePrompt();
            }
            o.write(msg::kPrompt);
            if (!input.hasBufferedLine()) {
                syncRecovery();
                o.flush();
            }
            LineReader::Status status = LineReader::Status::Line;
            if (!readLine(input, line, status)) {
                continue;
            }
            while (status == LineReader::Status::Interrupted) {
                // Ctrl-C at a terminal: the terminal has dropped the line
                // being typed; start afresh on a new line.
                input.discardBuffered();
                o.put('\n');
                o.write(msg::kPrompt);
                o.flush();
                if (!readLine(input, line, status)) {
                    break;
                }
            }
            if (status == LineReader::Status::Interrupted) {
                continue;
            }
            if (status == LineReader::Status::Error) {
                // Not the end of input (standard input a folder, a device
                // failing): the run did not read all it was given.
                o.flush();
                reportOnStandardError(msg::kReadError, input.error());
                end_ = {1, false};
                return;
            }
            if (status != LineReader::Status::Line || !runTypedLine(line)) {
                return;
            }
        }
    }

    // The loop at a terminal: the line editor shows the prompt and reads the line.
    void editedLoop() {
        Output& o = out();
        const TerminalSession& terminal = *terminal_;
        LineEditor editor(msg::kPrompt, [&terminal](std::string_view text, std::size_t cursor) {
            return terminal.complete(text, cursor);
        });
        // A question is the prompt of the next line read, which the history
        // does not keep; Ctrl-C or Ctrl-D answers no.
        terminal_->askWith([&editor](std::string_view question) {
            editor.setPrompt(question);
            std::string answer;
            LineEditor::Status status = LineEditor::Status::End;
            try {
                status = editor.next(answer);
            } catch (const std::bad_alloc&) {
                status = LineEditor::Status::End;
            }
            editor.setPrompt(msg::kPrompt);
            if (status == LineEditor::Status::End) {
                out().put('\n');
            } else if (status == LineEditor::Status::Interrupted) {
                out().line(msg::kInterruptEcho);
            }
            return status == LineEditor::Status::Line && yes(answer);
        });
        std::string line;
        for (;;) {
            syncRecovery();
            terminal.beforePrompt();
            o.flush();
            LineEditor::Status status = LineEditor::Status::End;
            try {
                status = editor.next(line);
                if (status == LineEditor::Status::Line) {
                    editor.remember(line);
                }
            } catch (const std::bad_alloc&) {
                o.line(msg::kOutOfMemory);  // the line could not be held: dropped
                continue;
            }
            if (status == LineEditor::Status::Interrupted) {
                o.line(msg::kInterruptEcho);
                continue;
            }
            if (status == LineEditor::Status::End) {
                // Leave the terminal's cursor on a line of its own.
                o.put('\n');
                return;
            }
            if (!runTypedLine(line)) {
                return;
            }
        }
    }

    DBEngine& engine_;
    RecoveryFile* recovery_;
    TerminalSession* terminal_;  // at a terminal only
    LoopEnd end_;
};

// Says, in one line before the first prompt, where the work of an ended
// session is and how to load it.
void announceLeftBehind(const std::vector<std::string>& files) {
    if (files.empty()) {
        return;
    }
    const std::string& newest = files.front();
    Output& o = out();
    std::string name = RecoveryFile::openName(newest);
    if (name.empty()) {
        o.writeOf(msg::kRecoveryCopy, newest);  // no token can name it
    } else {
        o.writeOf(msg::kRecoveryFound, newest, name);
    }
    if (files.size() > 1) {
        o.writeOf(msg::kRecoveryOlder, files.size() - 1);
    }
    o.put('\n');
}

// Runs the loop; standard output that fails ends it with status 1.
LoopEnd runLoop(DBEngine& engine, RecoveryFile* recovery, TerminalSession* terminal) {
    LoopEnd end;
    try {
        end = ReadLoop(engine, recovery, terminal).run();
    } catch (const SessionEnd& ended) {
        end = {ended.status, false};
    }
    end.status = runStatus(end.status, engine);
    return end;
}

}  // namespace

int runReadLoop(DBEngine& engine) {
    // Only a person at a terminal gets a recovery file; a piped run touches
    // no file but the scripts it saves.
    if (!engine.settings().atTerminal) {
        return runLoop(engine, nullptr, nullptr).status;
    }
    TerminalSession session(engine);
    session.start(LineEditor::built());
    RecoveryFile file;
    report(file.start(RecoveryFile::folder()));
    announceLeftBehind(file.leftBehind());
    file.attach(engine);
    LoopEnd end = runLoop(engine, &file, &session);
    file.detach();
    // An end of input from a terminal that went away is no clean end: the
    // work stays recoverable. Output to it fails, or the terminal reports
    // the hang-up.
    try {
        out().flush();
    } catch (const SessionEnd& ended) {
        end = {ended.status, false};
    }
    pollfd terminal{STDIN_FILENO, 0, 0};
    bool hungUp = ::poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR)) != 0;
    if (end.status == 0 && end.clean && !hungUp) {
        file.finish();  // a clean end: EXIT or Ctrl-D typed, the end of input
    }
    return end.status;
}
