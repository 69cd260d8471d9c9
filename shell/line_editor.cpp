// Line editing at a terminal; see line_editor.h.
#include "shell/line_editor.h"

#include <unistd.h>

#ifdef DBMS_HAVE_LIBEDIT

#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/command_text.h"
#include "engine/statement_error.h"

namespace {

constexpr int kHistorySize = 1000;

// The prompt the editor draws; libedit asks for it through a plain function.
std::string& promptText() {
    static std::string text;
    return text;
}

char* promptOf(EditLine* /*el*/) {
    return promptText().data();
}

// The terminal, opened a second time without blocking; standard input's own
// file description is shared with the shell that started us and stays as it
// is. When the terminal cannot be reopened, standard input itself is read.
int terminalInput = STDIN_FILENO;

// Waits until the terminal has input. False when an interrupt was requested
// before or while waiting. SIGINT stays blocked from the test of the request
// until ppoll unblocks it atomically, so a Ctrl-C that arrives in between
// (while the editor redraws the line, say) still ends the wait.
bool awaitInput() {
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &previous);
    bool ready = interruptRequested == 0;
    if (ready) {
        pollfd input{terminalInput, POLLIN, 0};
        while (::ppoll(&input, 1, nullptr, &previous) < 0 && errno == EINTR) {
            if (interruptRequested != 0) {
                ready = false;
                break;
            }
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

// Reads one character from the terminal. libedit's own reader retries a read
// that a signal interrupted, so Ctrl-C would not end the line being typed;
// this one gives up on the line once an interrupt has been requested. The
// read never blocks: Ctrl-C empties the terminal's input queue, so input that
// ppoll reported may be gone by the time of the read.
int readCharacter(EditLine* /*el*/, wchar_t* c) {
    static std::mbstate_t shift{};
    for (;;) {
        if (!awaitInput()) {
            shift = std::mbstate_t{};
            errno = EINTR;
            return -1;
        }
        char byte = 0;
        ssize_t n = ::read(terminalInput, &byte, 1);
        if (n == 1) {
            wchar_t wide = 0;
            std::size_t used = std::mbrtowc(&wide, &byte, 1, &shift);
            if (used == static_cast<std::size_t>(-2)) {
                continue;  // part of a multibyte character
            }
            if (used == static_cast<std::size_t>(-1)) {
                shift = std::mbstate_t{};  // not a character in this locale: dropped
                continue;
            }
            *c = wide;
            return 1;
        }
        if (n == 0) {
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
    }
}

// The locale of the environment for characters; when that is plain ASCII
// (no locale set at all), UTF-8, which is what terminals send today.
void setCharacterLocale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

}  // namespace

struct LineEditor::State {
    EditLine* editor = nullptr;
    History* history = nullptr;
    HistEvent event{};
};

bool LineEditor::wanted() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

LineEditor::LineEditor(std::string_view prompt) : state_(std::make_unique<State>()) {
    setCharacterLocale();
    promptText() = std::string(prompt);
    if (const char* name = ::ttyname(STDIN_FILENO)) {
        int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            terminalInput = fd;
        }
    }
    State& s = *state_;
    s.history = history_init();
    history(s.history, &s.event, H_SETSIZE, kHistorySize);
    history(s.history, &s.event, H_SETUNIQUE, 1);
    // el_init reads no start-up file (only el_source would, and it is never called).
    s.editor = el_init("dbms", stdin, stdout, stderr);
    el_set(s.editor, EL_EDITOR, "emacs");
    el_set(s.editor, EL_SIGNAL, 0);
    el_set(s.editor, EL_PROMPT, promptOf);
    el_set(s.editor, EL_HIST, history, s.history);
    el_set(s.editor, EL_GETCFN, readCharacter);
}

LineEditor::~LineEditor() {
    el_end(state_->editor);
    history_end(state_->history);
    if (terminalInput != STDIN_FILENO) {
        ::close(terminalInput);
        terminalInput = STDIN_FILENO;
    }
}

LineEditor::Status LineEditor::next(std::string& line) {
    // An interrupt from before this prompt (a statement that ended on its own
    // first) must not discard the line about to be typed.
    interruptRequested = 0;
    int count = 0;
    const char* text = el_gets(state_->editor, &count);
    std::fflush(stdout);
    if (interruptRequested != 0 && (text == nullptr || count <= 0 || text[count - 1] != '\n')) {
        interruptRequested = 0;
        return Status::Interrupted;
    }
    if (text == nullptr || count <= 0) {
        return Status::End;
    }
    line.assign(text, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return Status::Line;
}

void LineEditor::remember(const std::string& line) {
    if (firstToken(line).empty()) {
        return;
    }
    history(state_->history, &state_->event, H_ENTER, line.c_str());
}

#else  // built without libedit: the plain reader is used everywhere

struct LineEditor::State {};

bool LineEditor::wanted() {
    return false;
}

LineEditor::LineEditor(std::string_view /*prompt*/) {}

LineEditor::~LineEditor() = default;

LineEditor::Status LineEditor::next(std::string& /*line*/) {
    return Status::End;
}

void LineEditor::remember(const std::string& /*line*/) {}

#endif
