// Reading lines at a terminal with editing, history and completion.
//
// Used only when standard input and standard output are both terminals (and
// the program was built with libedit); everywhere else the plain reader of the
// read loop runs. The editor shows the prompt itself and offers the usual
// emacs keys, Ctrl-R to search the history backwards, and Tab to complete the
// word at the cursor (see completion.h); the person's own ~/.editrc is read
// after these bindings, so its bindings win. A change of the window's size
// redraws the line at once.
//
// The history holds the lines typed at the terminal (never the lines an OPEN
// replayed), in this run and, through the lasting history file (see
// history_file.h), in earlier runs. A file that cannot be used gives one note
// on standard error when the editor is made, and nothing after.
//
// Every byte typed reaches the line as typed: a byte that is no character in
// the locale is kept as it is (and shown as an escape), never dropped
// (raw_byte_codec.h). What Tab does is decided in tab_key.h.
// Creating the editor sets the character locale from the environment, so that
// characters beyond ASCII can be typed and edited.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/completion.h"

class LineEditor {
  public:
    enum class Status { Line, End, Interrupted };
    // The candidates for the word ending at byte `cursor` of `line`.
    using Completer = std::function<Completion(std::string_view line, std::size_t cursor)>;

    // True when this build has line editing. The read loop uses it when the
    // run is at a terminal (RunSettings::atTerminal).
    static bool built();

    LineEditor(std::string_view prompt, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Shows the prompt and reads one line into `line` (without its line feed).
    // `End`: Ctrl-D at an empty line, or the terminal went away.
    // `Interrupted`: Ctrl-C; the line being typed is discarded.
    Status next(std::string& line);
    // The prompt the next lines are read after (a question, then the prompt again).
    void setPrompt(std::string_view prompt);
    // Adds a typed line to the history, in memory and in the history file,
    // unless it is blank, begins with a blank or repeats the line before it.
    void remember(const std::string& line);

    // The editor's own state, defined in its source; the functions libedit
    // calls reach it through the editor's client data, so two editors never
    // share anything but the window's resize signal.
    struct State;

  private:
    std::unique_ptr<State> state_;
};
