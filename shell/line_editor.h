// Reading lines at a terminal with editing and history.
//
// Used only when standard input and standard output are both terminals (and
// the program was built with libedit); everywhere else the plain reader of the
// read loop runs. The editor shows the prompt itself, offers the usual cursor
// keys and editing, and remembers the lines typed in this run (lines replayed
// by OPEN never reach it). It reads no configuration file and writes no
// history file. Creating it sets the character locale from the environment,
// so that characters beyond ASCII can be typed and edited.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class LineEditor {
  public:
    enum class Status { Line, End, Interrupted };

    // True when this build has line editing and both standard streams are terminals.
    static bool wanted();

    explicit LineEditor(std::string_view prompt);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Shows the prompt and reads one line into `line` (without its line feed).
    // `End`: Ctrl-D at an empty line, or the terminal went away.
    // `Interrupted`: Ctrl-C; the line being typed is discarded.
    Status next(std::string& line);
    // Adds a typed line to the history (blank lines are not kept).
    void remember(const std::string& line);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
