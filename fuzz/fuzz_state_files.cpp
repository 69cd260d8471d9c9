// Coverage-guided fuzzing of the files a terminal session reads at start-up:
// the lasting history and the folder of recovery files.
//
// An input is a history file, then (after the bytes FF FE) a description of
// a state folder: entries of a kind byte (a file, an empty file, a FIFO, a
// symbolic link to a file outside, a folder, a pending file; the high bit
// names it session-NAME.txt), a name length and name, a content length (two
// bytes) and the content. A first byte of 0x0F and a second whose low four
// bits are zero make the history a million lines or more, the history bytes
// over and over (for the first two such inputs of a run).
// Properties:
//   - the history is read without a problem, and what it loads is the last
//     1,000 entries of the file (whole non-empty lines without NUL bytes, of
//     at most HistoryFile::kLongestEntry bytes; a last line without its line
//     break counts), oldest first; a file with more (or with lines that are
//     no entries) is cut to exactly those; an append after it keeps at most
//     1,000 whole lines, the new one last;
//   - the state folder is read without blocking or crashing; what it
//     announces are regular, non-empty session files of the folder itself,
//     never a link, a FIFO or a folder, never the session's own; a clean end
//     removes the session's own file and pending files nobody holds, and
//     leaves every link, FIFO and file outside the folder as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "shell/line_runner.h"
#include "shell/terminal/history_file.h"
#include "shell/terminal/recovery_file.h"

namespace {

using fuzzsupport::fail;
namespace fs = std::filesystem;

constexpr std::string_view kFolderMark = "\xff\xfe";

std::vector<std::string> expectedEntries(std::string_view text) {
    std::deque<std::string_view> last;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
        if (!line.empty() && line.size() <= HistoryFile::kLongestEntry &&
            line.find('\0') == std::string_view::npos) {
            last.push_back(line);
            if (last.size() > HistoryFile::kLimit) {
                last.pop_front();
            }
        }
    }
    return {last.begin(), last.end()};
}

std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += '\n';
    }
    return text;
}

void checkHistory(std::string_view text) {
    fs::path path = fuzzsupport::scratch() / "history";
    fuzzsupport::writeFile(path, text);
    std::vector<std::string> expected = expectedEntries(text);
    FileProblem problem;
    HistoryFile history(path.string());
    std::vector<std::string> loaded = history.open(problem);
    if (!problem.note.empty()) {
        fail("a history file of the user's own was not used", problem.note);
    }
    if (loaded != expected) {
        fail("the history loaded is not the file's last entries");
    }
    std::string now = fuzzsupport::readFile(path);
    if (now != text && now != joined(expected)) {
        fail("the history was changed into something other than its last entries");
    }
    if (!history.append("SHOW fuzzed ;")) {
        fail("an append to the history failed");
    }
    std::vector<std::string> after = expectedEntries(fuzzsupport::readFile(path));
    expected.push_back("SHOW fuzzed ;");
    if (expected.size() > HistoryFile::kLimit) {
        expected.erase(expected.begin());
    }
    if (after != expected) {
        fail("after an append the history is not its last entries and the new one");
    }
}

struct Planted {
    fs::path path;
    char kind;
    std::string content;
};

void checkState(fuzzsupport::Bytes& bytes) {
    fs::path folder = fuzzsupport::scratch() / "state";
    fs::path outside = fuzzsupport::scratch() / "outside";
    fs::create_directory(folder);
    fs::create_directory(outside);
    ::chmod(folder.c_str(), 0700);
    std::vector<Planted> planted;
    for (int n = 0; n < 12; ++n) {
        unsigned char kind = bytes.next();
        std::size_t length = bytes.next() % 24;
        std::string name;
        for (std::size_t i = 0; i < length; ++i) {
            char c = static_cast<char>(bytes.next());
            name += c == '/' || c == '\0' ? '_' : c;
        }
        std::size_t size = bytes.next() | (std::size_t{bytes.next()} << 8);
        std::string content;
        for (std::size_t i = 0; i < size % 2048; ++i) {
            content += static_cast<char>(bytes.next());
        }
        if ((kind & 0x80) != 0) {
            name.insert(0, "session-");
            name += ".txt";
        } else if ((kind & 7) == 5) {
            name.insert(0, ".pending-session-");
        }
        if (name.empty() || name == "." || name == "..") {
            continue;
        }
        fs::path path = folder / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path, ec))) {
            continue;
        }
        switch (kind & 7) {
            case 1:
                content.clear();
                [[fallthrough]];
            case 0:
            case 5:
            case 6:
            case 7:
                fuzzsupport::writeFile(path, content);
                break;
            case 2:
                ::mkfifo(path.c_str(), 0600);
                break;
            case 3: {
                fs::path target = outside / ("target-" + std::to_string(n));
                fuzzsupport::writeFile(target, content);
                fs::create_symlink(target, path, ec);
                planted.push_back({target, 'o', content});
                break;
            }
            case 4:
                fs::create_directory(path, ec);
                break;
        }
        bool pending = name.starts_with(".pending-session-");
        planted.push_back({path, pending ? 'p' : static_cast<char>('0' + (kind & 7)), content});
    }

    RecoveryFile recovery;
    FileProblem problem = recovery.start(folder.string());
    if (!problem.note.empty()) {
        fail("a state folder of the user's own was not used", problem.note);
    }
    for (const std::string& file : recovery.leftBehind()) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0 ||
            fs::path(file).parent_path() != folder ||
            !fs::path(file).filename().string().starts_with("session-")) {
            fail("announced a file that is no left-behind session file", file);
        }
    }
    if (!recovery.leftBehind().empty()) {
        // An OPEN of the first left-behind file that stopped after one of its
        // lines: nothing was replayed whole, so every file stays.
        recovery.typedLineStarts();
        recovery.record("CREATE TABLE fuzzed ( id INTEGER ) ;");
        LineOutcome opened;
        opened.acted.statement = ActedOn::Statement::Open;
        opened.acted.scriptPath = recovery.leftBehind().front();
        opened.acted.linesReplayed = 1;
        opened.acted.replayedToEnd = false;
        recovery.typedLineEnded(opened);
    }
    recovery.record("SHOW fuzzed ;");
    recovery.sync();
    recovery.finish();
    for (const Planted& p : planted) {
        std::error_code ec;
        fs::file_status status = fs::symlink_status(p.path, ec);
        bool kept = true;
        switch (p.kind) {
            case 'o':
                kept = fuzzsupport::readFile(p.path) == p.content;
                break;
            case '2':
                kept = status.type() == fs::file_type::fifo;
                break;
            case '3':
                kept = status.type() == fs::file_type::symlink;
                break;
            case '4':
                kept = status.type() == fs::file_type::directory;
                break;
            case 'p':
                kept = !fs::exists(status);  // pending, and nobody holds it: removed
                break;
            default:
                break;
        }
        if (!kept) {
            fail("the session changed what it must leave alone", p.path.string());
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        bool plantedHere = std::any_of(planted.begin(), planted.end(),
                                       [&](const Planted& p) { return p.path == entry.path(); });
        if (!plantedHere) {
            fail("a clean end left a file of its own", name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::emptyScratch();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // A million lines take seconds: for the first two inputs of a run that
    // ask, so that the run goes on at its pace (an input found to fail is
    // the first of its own run again).
    static int millions = 0;
    bool million =
        input.size() >= 2 && input[0] == '\x0f' && (input[1] & 0x0f) == 0 && millions++ < 2;
    std::size_t mark = input.find(kFolderMark);
    std::string history(input.substr(0, mark));
    if (million && !history.empty()) {
        std::string once = history + "\n";
        auto lines = static_cast<std::size_t>(std::count(once.begin(), once.end(), '\n'));
        std::size_t times =
            std::min(1000000 / lines + 1, (std::size_t{16} << 20) / once.size() + 1);
        history.clear();
        history.reserve(times * once.size());
        for (std::size_t i = 0; i < times; ++i) {
            history += once;
        }
    }
    checkHistory(history);
    std::string_view folderPart =
        mark == std::string_view::npos ? std::string_view() : input.substr(mark + 2);
    fuzzsupport::Bytes bytes(reinterpret_cast<const std::uint8_t*>(folderPart.data()),
                             folderPart.size());
    checkState(bytes);
    return 0;
}
