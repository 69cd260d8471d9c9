// Line editing at a terminal; see line_editor.h.
#include "shell/line_editor.h"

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

#include "engine/command_text.h"
#include "engine/statement_error.h"
#include "shell/file_io.h"
#include "shell/history_file.h"
#include "shell/tokenizer.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

constexpr int kHistorySize = static_cast<int>(HistoryFile::kLimit);
// A second Tab lists at most this many candidates.
constexpr std::size_t kListedCandidates = 500;

// Bytes that are no character of the locale travel through the editor as
// these code points (lone surrogates, which no decoder yields), one per byte,
// so the line comes back byte for byte.
constexpr wchar_t kRawByteBase = 0xDC00;

bool isRawByte(wchar_t c) {
    return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF;
}

// Decodes as many whole characters as `bytes` holds from its start into
// `to`; an invalid byte becomes a raw byte. With `atEnd`, an unfinished
// character at the end is taken as raw bytes too; otherwise it is left.
void decodeInto(std::string& bytes, std::wstring& to, bool atEnd) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::mbstate_t shift{};
        wchar_t wide = 0;
        std::size_t used = std::mbrtowc(&wide, bytes.data() + at, bytes.size() - at, &shift);
        if (used == static_cast<std::size_t>(-2) && !atEnd) {
            break;
        }
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            to.push_back(
                static_cast<wchar_t>(kRawByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        to.push_back(wide);
        at += used == 0 ? 1 : used;
    }
    bytes.erase(0, at);
}

std::wstring decode(std::string_view bytes) {
    std::string copy(bytes);
    std::wstring wide;
    decodeInto(copy, wide, true);
    return wide;
}

std::string encode(const wchar_t* begin, const wchar_t* end) {
    std::string bytes;
    char buffer[MB_LEN_MAX];
    for (const wchar_t* c = begin; c != end; ++c) {
        if (isRawByte(*c)) {
            bytes.push_back(static_cast<char>(*c - kRawByteBase));
            continue;
        }
        std::mbstate_t shift{};
        std::size_t n = std::wcrtomb(buffer, *c, &shift);
        if (n != static_cast<std::size_t>(-1)) {
            bytes.append(buffer, n);
        }
    }
    return bytes;
}

// The prompt the editor draws; libedit asks for it through a plain function.
std::wstring& promptText() {
    static std::wstring text;
    return text;
}

wchar_t* promptOf(EditLine* /*el*/) {
    return promptText().data();
}

// The terminal, opened a second time without blocking; standard input's own
// file description is shared with the shell that started us and stays as it
// is. When the terminal cannot be reopened, standard input itself is read.
int terminalInput = STDIN_FILENO;
EditLine* activeEditor = nullptr;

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
std::size_t columnsOf(const wchar_t* begin, const wchar_t* end) {
    std::size_t columns = 0;
    for (const wchar_t* c = begin; c != end; ++c) {
        int width = ::wcwidth(*c);
        columns += width >= 0 ? static_cast<std::size_t>(width) : 7;
    }
    return columns;
}

// A new window size is taken at once. While a line is being edited
// (`redraw`), it is drawn again for the new width: the terminal has rewrapped
// the prompt and the line, so the cursor goes back up to where the prompt now
// begins, and everything below is drawn afresh from there.
void followResize(bool redraw) {
    if (windowResized == 0 || activeEditor == nullptr) {
        return;
    }
    windowResized = 0;
    el_resize(activeEditor);
    if (!redraw) {
        return;
    }
    const LineInfoW* line = el_wline(activeEditor);
    const std::wstring& prompt = promptText();
    std::size_t offset = columnsOf(prompt.data(), prompt.data() + prompt.size()) +
                         columnsOf(line->buffer, line->cursor);
    std::size_t rows = offset / terminalWidth();
    std::string moves = "\r";
    if (rows > 0) {
        moves += "\x1b[" + std::to_string(rows) + "A";
    }
    moves += "\x1b[J";
    std::fflush(stdout);
    ssize_t ignored = ::write(STDOUT_FILENO, moves.data(), moves.size());
    static_cast<void>(ignored);
    el_set(activeEditor, EL_REFRESH);
}

// Waits until the terminal has input. False when an interrupt was requested
// before or while waiting. SIGINT stays blocked from the test of the request
// until ppoll unblocks it atomically, so a Ctrl-C that arrives in between
// (while the editor redraws the line, say) still ends the wait.
bool awaitInput() {
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGWINCH);
    sigprocmask(SIG_BLOCK, &interrupt, &previous);
    bool ready = interruptRequested == 0;
    while (ready) {
        followResize(true);
        pollfd input{terminalInput, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &previous) >= 0 || errno != EINTR) {
            break;
        }
        ready = interruptRequested == 0;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

// Bytes read but not yet handed on as characters.
std::string pendingBytes;
std::wstring readyCharacters;

// Reads one character from the terminal. libedit's own reader retries a read
// that a signal interrupted, so Ctrl-C would not end the line being typed;
// this one gives up on the line once an interrupt has been requested. The
// read never blocks: Ctrl-C empties the terminal's input queue, so input that
// ppoll reported may be gone by the time of the read.
int readCharacter(EditLine* /*el*/, wchar_t* c) {
    for (;;) {
        if (!readyCharacters.empty()) {
            *c = readyCharacters.front();
            readyCharacters.erase(0, 1);
            return 1;
        }
        if (!awaitInput()) {
            pendingBytes.clear();
            errno = EINTR;
            return -1;
        }
        char byte = 0;
        ssize_t n = ::read(terminalInput, &byte, 1);
        if (n == 1) {
            pendingBytes.push_back(byte);
            decodeInto(pendingBytes, readyCharacters, false);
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
    HistoryW* history = nullptr;
    HistEventW event{};
    std::optional<HistoryFile> file;
    std::string lastEntry;
    Completer completer;
    // The line and cursor that an ambiguous Tab left: a second Tab there lists.
    std::string tabLine;
    std::size_t tabCursor = std::string::npos;
};

namespace {

LineEditor::State* activeState = nullptr;

// Tab: completes the word at the cursor (see completion.h).
unsigned char completeWordAt(EditLine* el) {
    LineEditor::State& s = *activeState;
    const LineInfoW* info = el_wline(el);
    std::string before = encode(info->buffer, info->cursor);
    std::string line = before + encode(info->cursor, info->lastchar);
    std::size_t cursor = before.size();
    Completion completion = s.completer(line, cursor);
    const std::vector<std::string>& candidates = completion.candidates;
    if (candidates.empty()) {
        return CC_REFRESH_BEEP;
    }
    std::string insertion;
    if (candidates.size() == 1) {
        insertion = candidates.front().substr(completion.prefix.size());
        bool blankFollows = cursor < line.size() && isWhiteSpace(line[cursor]);
        if (wantsBlankAfter(candidates.front()) && !blankFollows) {
            insertion += ' ';
        }
    } else {
        std::string common = commonPrefix(candidates);
        if (common.size() > completion.prefix.size()) {
            insertion = common.substr(completion.prefix.size());
        } else if (s.tabLine == line && s.tabCursor == cursor) {
            // The second Tab: the candidates under the line, then the prompt
            // and the line as they were.
            // Script names below a folder are listed without the folder
            // that the word already names.
            std::size_t slash = completion.prefix.rfind('/');
            std::size_t folder = slash == std::string::npos ? 0 : slash + 1;
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < candidates.size() && i < kListedCandidates; ++i) {
                shown.push_back(candidates[i].substr(std::min(folder, candidates[i].size())));
            }
            Output& o = out();
            o.put('\n');
            o.write(layoutColumns(shown, terminalWidth()));
            if (shown.size() < candidates.size()) {
                o.writeInt(static_cast<std::int64_t>(candidates.size() - shown.size()));
                o.line(msg::kMoreCandidates);
            }
            o.flush();
            s.tabCursor = std::string::npos;
            return CC_REDISPLAY;
        }
        s.tabLine = line.substr(0, cursor) + insertion + line.substr(cursor);
        s.tabCursor = cursor + insertion.size();
        if (insertion.empty()) {
            return CC_REFRESH_BEEP;
        }
    }
    el_winsertstr(el, decode(insertion).c_str());
    return CC_REFRESH;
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
    promptText() = decode(prompt);
    if (const char* name = ::ttyname(STDIN_FILENO)) {
        int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            terminalInput = fd;
        }
    }
    State& s = *state_;
    s.completer = std::move(completer);
    activeState = &s;
    s.history = history_winit();
    history_w(s.history, &s.event, H_SETSIZE, kHistorySize);

    // The lasting history: loaded now, appended to line by line.
    if (std::optional<std::string> where = HistoryFile::location()) {
        if (where->empty()) {
            report({std::string(msg::kNoHomeFolder), ENOENT});
        } else {
            s.file.emplace(*where);
            FileProblem problem;
            for (const std::string& entry : s.file->open(problem)) {
                history_w(s.history, &s.event, H_ENTER, decode(entry).c_str());
                s.lastEntry = entry;
            }
            report(problem);
        }
    }

    s.editor = el_init("dbms", stdin, stdout, stderr);
    activeEditor = s.editor;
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
    activeEditor = nullptr;
    activeState = nullptr;
    if (terminalInput != STDIN_FILENO) {
        ::close(terminalInput);
        terminalInput = STDIN_FILENO;
    }
}

LineEditor::Status LineEditor::next(std::string& line) {
    // An interrupt from before this prompt (a statement that ended on its own
    // first) must not discard the line about to be typed.
    interruptRequested = 0;
    followResize(false);  // the prompt is drawn afresh anyway
    // The terminal goes into the editor's mode before the prompt is drawn:
    // libedit itself would switch only at the first read, after the prompt
    // is out, and keys typed in between would reach the terminal's own line
    // editing (Ctrl-R reprinting the line, say) instead of the editor.
    el_set(state_->editor, EL_PREP_TERM, 1);
    int count = 0;
    const wchar_t* text = el_wgets(state_->editor, &count);
    std::fflush(stdout);
    if (interruptRequested != 0 && (text == nullptr || count <= 0 || text[count - 1] != L'\n')) {
        interruptRequested = 0;
        readyCharacters.clear();
        return Status::Interrupted;
    }
    if (text == nullptr || count <= 0) {
        return Status::End;
    }
    line = encode(text, text + count);
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return Status::Line;
}

void LineEditor::remember(const std::string& line) {
    State& s = *state_;
    if (!HistoryFile::worthRecording(line, s.lastEntry)) {
        return;
    }
    history_w(s.history, &s.event, H_ENTER, decode(line).c_str());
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

void LineEditor::remember(const std::string& /*line*/) {}

#endif
