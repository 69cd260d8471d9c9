// Line editing at a terminal: the glue between libedit and the program;
// see line_editor.h. How bytes become the editor's wide characters is in
// raw_byte_codec.h, what Tab does in tab_key.h.
#include "shell/terminal/line_editor.h"

#include <unistd.h>

#ifdef DBMS_HAVE_LIBEDIT

#include <fcntl.h>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string_view>

#include "shell/terminal/file_io.h"
#include "shell/terminal/history_file.h"
#include "shell/terminal/messages.h"
#include "shell/terminal/raw_byte_codec.h"
#include "shell/terminal/tab_key.h"
#include "store/interrupt.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

constexpr int kHistorySize = static_cast<int>(HistoryFile::kLimit);

// Set by the SIGWINCH handler; the editor redraws at its next chance.
volatile sig_atomic_t windowResized = 0;

void noteResize(int /*signal*/) {
    windowResized = 1;
}

std::size_t terminalWidth() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Columns that `text` takes on the screen; a character that cannot be shown
// is drawn as an escape such as \U+DCE9.
std::size_t columnsOf(std::wstring_view text) {
    std::size_t columns = 0;
    for (wchar_t c : text) {
        int width = ::wcwidth(c);
        columns += width >= 0 ? static_cast<std::size_t>(width) : 7;
    }
    return columns;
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

// Everything the editor keeps between calls. libedit hands its functions
// only the EditLine; they reach this through the editor's client data.
struct LineEditor::State {
    EditLine* editor = nullptr;
    HistoryW* history = nullptr;
    HistEventW event{};
    std::optional<HistoryFile> file;
    std::string lastEntry;
    Completer completer;
    TabKey tab;
    // The prompt the editor draws.
    std::wstring prompt;
    // The terminal, opened a second time without blocking; standard input's
    // own file description is shared with the shell that started us and
    // stays as it is. When the terminal cannot be reopened, standard input
    // itself is read.
    int input = STDIN_FILENO;
    // Bytes read but not yet handed on as characters, and characters
    // decoded but not yet handed on.
    std::string pendingBytes;
    std::wstring readyCharacters;
};

namespace {

LineEditor::State& stateOf(EditLine* el) {
    void* data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return *static_cast<LineEditor::State*>(data);
}

wchar_t* promptOf(EditLine* el) {
    return stateOf(el).prompt.data();
}

// A new window size is taken at once. While a line is being edited
// (`redraw`), it is drawn again for the new width: the terminal has rewrapped
// the prompt and the line, so the cursor goes back up to where the prompt now
// begins, and everything below is drawn afresh from there.
void followResize(LineEditor::State& s, bool redraw) {
    if (windowResized == 0) {
        return;
    }
    windowResized = 0;
    el_resize(s.editor);
    if (!redraw) {
        return;
    }
    const LineInfoW* line = el_wline(s.editor);
    std::size_t offset = columnsOf(s.prompt) +
                         columnsOf(std::wstring_view(
                             line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
    std::size_t rows = offset / terminalWidth();
    std::string moves = "\r";
    if (rows > 0) {
        moves += "\x1b[" + std::to_string(rows) + "A";
    }
    moves += "\x1b[J";
    std::fflush(stdout);
    ssize_t ignored = ::write(STDOUT_FILENO, moves.data(), moves.size());
    static_cast<void>(ignored);
    el_set(s.editor, EL_REFRESH);
}

// Waits until the terminal has input. False when an interrupt was requested
// before or while waiting. SIGINT stays blocked from the test of the request
// until ppoll unblocks it atomically, so a Ctrl-C that arrives in between
// (while the editor redraws the line, say) still ends the wait.
bool awaitInput(LineEditor::State& s) {
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGWINCH);
    sigprocmask(SIG_BLOCK, &interrupt, &previous);
    bool ready = interruptRequested == 0;
    while (ready) {
        followResize(s, true);
        pollfd input{s.input, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &previous) >= 0 || errno != EINTR) {
            break;
        }
        ready = interruptRequested == 0;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

// Reads one character from the terminal. libedit's own reader retries a read
// that a signal interrupted, so Ctrl-C would not end the line being typed;
// this one gives up on the line once an interrupt has been requested. The
// read never blocks: Ctrl-C empties the terminal's input queue, so input that
// ppoll reported may be gone by the time of the read.
int readCharacter(EditLine* el, wchar_t* c) {
    LineEditor::State& s = stateOf(el);
    for (;;) {
        if (!s.readyCharacters.empty()) {
            *c = s.readyCharacters.front();
            s.readyCharacters.erase(0, 1);
            return 1;
        }
        if (!awaitInput(s)) {
            s.pendingBytes.clear();
            errno = EINTR;
            return -1;
        }
        char byte = 0;
        ssize_t n = ::read(s.input, &byte, 1);
        if (n == 1) {
            s.pendingBytes.push_back(byte);
            decodeAvailable(s.pendingBytes, s.readyCharacters, false);
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
    }
}

// Tab: completes the word at the cursor (completion.h), as the Tab key
// decides (tab_key.h).
unsigned char completeWordAt(EditLine* el) {
    LineEditor::State& s = stateOf(el);
    const LineInfoW* info = el_wline(el);
    std::string line = encodeWide(
        std::wstring_view(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)));
    std::size_t cursor = line.size();
    line += encodeWide(
        std::wstring_view(info->cursor, static_cast<std::size_t>(info->lastchar - info->cursor)));
    TabAction action = s.tab.press(line, cursor, s.completer(line, cursor));
    switch (action.kind) {
        case TabAction::Kind::Beep:
            return CC_REFRESH_BEEP;
        case TabAction::Kind::Insert:
            el_winsertstr(el, decodeBytes(action.insertion).c_str());
            return CC_REFRESH;
        case TabAction::Kind::List:
            break;
    }
    // The candidates under the line, then the prompt and the line as they were.
    Output& o = out();
    o.put('\n');
    o.write(layoutColumns(action.listed, terminalWidth()));
    if (action.notListed > 0) {
        o.lineOf(msg::kMoreCandidates, action.notListed);
    }
    o.flush();
    return CC_REDISPLAY;
}

// Nothing may unwind through libedit: without memory the Tab only beeps, and
// a terminal that went away (the listing could not be written) ends the
// input, after which the read loop meets the broken output again.
unsigned char completeWord(EditLine* el, int /*key*/) {
    try {
        return completeWordAt(el);
    } catch (const std::bad_alloc&) {
        return CC_REFRESH_BEEP;
    } catch (...) {
        return CC_EOF;
    }
}

}  // namespace

bool LineEditor::built() {
    return true;
}

LineEditor::LineEditor(std::string_view prompt, Completer completer)
    : state_(std::make_unique<State>()) {
    setCharacterLocale();
    State& s = *state_;
    s.prompt = decodeBytes(prompt);
    s.completer = std::move(completer);
    if (const char* name = ::ttyname(STDIN_FILENO)) {
        int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            s.input = fd;
        }
    }
    s.history = history_winit();
    history_w(s.history, &s.event, H_SETSIZE, kHistorySize);

    // The lasting history: loaded now, appended to line by line.
    if (std::optional<std::string> where = HistoryFile::location()) {
        if (where->empty()) {
            reportOnStandardError(msg::kNoHomeFolder, ENOENT);
        } else {
            s.file.emplace(*where);
            FileProblem problem;
            for (const std::string& entry : s.file->open(problem)) {
                history_w(s.history, &s.event, H_ENTER, decodeBytes(entry).c_str());
                s.lastEntry = entry;
            }
            report(problem);
        }
    }

    s.editor = el_init("dbms", stdin, stdout, stderr);
    el_set(s.editor, EL_CLIENTDATA, &s);
    el_set(s.editor, EL_EDITOR, "emacs");
    el_set(s.editor, EL_SIGNAL, 0);
    el_wset(s.editor, EL_PROMPT, promptOf);
    el_wset(s.editor, EL_HIST, history_w, s.history);
    el_set(s.editor, EL_GETCFN, readCharacter);
    el_wset(s.editor, EL_ADDFN, L"dbms-complete", L"Complete the word at the cursor", completeWord);
    el_wset(s.editor, EL_BIND, L"^I", L"dbms-complete", nullptr);
    el_wset(s.editor, EL_BIND, L"^R", L"em-inc-search-prev", nullptr);
    el_wset(s.editor, EL_BIND, L"^W", L"ed-delete-prev-word", nullptr);
    // Home, End and Delete as the common terminals send them.
    for (const wchar_t* key : {L"\\e[H", L"\\eOH", L"\\e[1~", L"\\e[7~"}) {
        el_wset(s.editor, EL_BIND, key, L"ed-move-to-beg", nullptr);
    }
    for (const wchar_t* key : {L"\\e[F", L"\\eOF", L"\\e[4~", L"\\e[8~"}) {
        el_wset(s.editor, EL_BIND, key, L"ed-move-to-end", nullptr);
    }
    el_wset(s.editor, EL_BIND, L"\\e[3~", L"ed-delete-next-char", nullptr);
    // The person's own bindings (~/.editrc) come last and win; a file that
    // is missing or broken changes nothing here.
    el_source(s.editor, nullptr);

    struct sigaction resize {};
    resize.sa_handler = noteResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = 0;
    sigaction(SIGWINCH, &resize, nullptr);
}

LineEditor::~LineEditor() {
    std::signal(SIGWINCH, SIG_DFL);
    el_end(state_->editor);
    history_wend(state_->history);
    if (state_->input != STDIN_FILENO) {
        ::close(state_->input);
    }
}

LineEditor::Status LineEditor::next(std::string& line) {
    // An interrupt from before this prompt (a statement that ended on its own
    // first) must not discard the line about to be typed.
    interruptRequested = 0;
    State& s = *state_;
    followResize(s, false);  // the prompt is drawn afresh anyway
    // The terminal goes into the editor's mode before the prompt is drawn:
    // libedit itself would switch only at the first read, after the prompt
    // is out, and keys typed in between would reach the terminal's own line
    // editing (Ctrl-R reprinting the line, say) instead of the editor.
    el_set(s.editor, EL_PREP_TERM, 1);
    int count = 0;
    const wchar_t* text = el_wgets(s.editor, &count);
    std::fflush(stdout);
    if (interruptRequested != 0 && (text == nullptr || count <= 0 || text[count - 1] != L'\n')) {
        interruptRequested = 0;
        s.readyCharacters.clear();
        return Status::Interrupted;
    }
    if (text == nullptr || count <= 0) {
        return Status::End;
    }
    line = encodeWide(std::wstring_view(text, static_cast<std::size_t>(count)));
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return Status::Line;
}

void LineEditor::setPrompt(std::string_view prompt) {
    state_->prompt = decodeBytes(prompt);
}

void LineEditor::remember(const std::string& line) {
    State& s = *state_;
    if (!HistoryFile::worthRecording(line, s.lastEntry)) {
        return;
    }
    history_w(s.history, &s.event, H_ENTER, decodeBytes(line).c_str());
    if (s.file) {
        s.file->append(line);
    }
    s.lastEntry = line;
}

#else  // built without libedit: the plain reader is used everywhere

struct LineEditor::State {};

bool LineEditor::built() {
    return false;
}

LineEditor::LineEditor(std::string_view /*prompt*/, Completer /*completer*/) {}

LineEditor::~LineEditor() = default;

LineEditor::Status LineEditor::next(std::string& /*line*/) {
    return Status::End;
}

void LineEditor::setPrompt(std::string_view /*prompt*/) {}

void LineEditor::remember(const std::string& /*line*/) {}

#endif
