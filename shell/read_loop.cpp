// Read loop; see read_loop.h.
#include "shell/read_loop.h"

#include <unistd.h>

#include <new>
#include <string>

#include "engine/line_reader.h"
#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "shell/line_editor.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// Runs one line. Ctrl-C pressed while the program waited for input must not
// cut short the statement that follows, so an older request is forgotten.
void runLine(std::string_view line, DBEngine& engine) {
    interruptRequested = 0;
    try {
        parse(line, engine);
    } catch (const StatementInterrupted&) {
        out().put('\n');
    }
}

// Reads the next line; false when it was too long to hold, which is said
// as for a statement that ran out of memory (the line is dropped).
bool readLine(LineReader& input, std::string_view& line, LineReader::Status& status) {
    try {
        status = input.next(line);
        return true;
    } catch (const std::bad_alloc&) {
        out().line(msg::kOutOfMemory);
        return false;
    }
}

// The plain loop: prompt, read a line, run it, until end of input.
int plainLoop(DBEngine& engine) {
    Output& o = out();
    LineReader input(STDIN_FILENO);
    std::string_view line;
    for (;;) {
        o.write(msg::kPrompt);
        if (!input.hasBufferedLine()) {
            o.flush();
        }
        LineReader::Status status = LineReader::Status::Line;
        if (!readLine(input, line, status)) {
            continue;
        }
        while (status == LineReader::Status::Interrupted) {
            // Ctrl-C at a terminal: the terminal has dropped the line being
            // typed; start afresh on a new line.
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
            reportOnStandardError(msg::kReadErrorHead, input.error());
            return 1;
        }
        if (status != LineReader::Status::Line) {
            return 0;
        }
        runLine(line, engine);
    }
}

// The loop at a terminal: the line editor shows the prompt and reads the line.
int editedLoop(DBEngine& engine) {
    Output& o = out();
    LineEditor editor(msg::kPrompt);
    std::string line;
    for (;;) {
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
            return 0;
        }
        runLine(line, engine);
    }
}

}  // namespace

int runReadLoop(DBEngine& engine) {
    int status = 0;
    try {
        status = LineEditor::wanted() ? editedLoop(engine) : plainLoop(engine);
    } catch (const SessionEnd& end) {
        status = end.status;
    }
    return runStatus(status, engine);
}
