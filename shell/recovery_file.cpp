// Recovery file; see recovery_file.h.
#include "shell/recovery_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/command_text.h"
#include "shell/file_io.h"
#include "shell/tokenizer.h"
#include "store/grammar.h"
#include "store/messages.h"

namespace {

constexpr std::string_view kPrefix = "session-";
constexpr std::string_view kSuffix = ".txt";

// Makes `path` and the folders above it, new ones with mode 0700.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when no running session holds the file's lock. Empty files of ended
// sessions are removed on the way.
bool leftByEndedSession(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ended =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ended && info.st_size == 0) {
        ::unlink(path.c_str());
        ended = false;
    }
    ::close(fd);
    return ended;
}

// session-DATE-TIME-PID.txt, with "-2", "-3" ... after the PID for a
// second file of the same second and process.
std::string sessionName(int attempt) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name(kPrefix);
    name.append(stamp).append("-").append(std::to_string(::getpid()));
    if (attempt > 1) {
        name.append("-").append(std::to_string(attempt));
    }
    name.append(kSuffix);
    return name;
}

std::string canonical(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

std::string RecoveryFile::folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative XDG_STATE_HOME is invalid by its own rules and is ignored.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            return {};
        }
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.ends_with('/')) {
        base.pop_back();
    }
    return base + "/dbms";
}

RecoveryFile::~RecoveryFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileProblem RecoveryFile::start(const std::string& folder) {
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(kPrefix) && name.ends_with(kSuffix) &&
            leftByEndedSession(it->path().string())) {
            leftBehind_.push_back(it->path().string());
        }
    }
    // The names begin with the time the session started.
    std::sort(leftBehind_.rbegin(), leftBehind_.rend());

    if (!makeFolders(folder)) {
        return {std::string(msg::kNoteHead) + folder + std::string(msg::kRecoveryNoteTail),
                errno == 0 ? ENOTDIR : errno};
    }
    std::string path;
    int fd = -1;
    for (int attempt = 1; fd < 0 && attempt <= 100; ++attempt) {
        path = folder + "/" + sessionName(attempt);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return {std::string(msg::kNoteHead) + path + std::string(msg::kRecoveryNoteTail), errno};
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    path_ = path;
    canonical_ = canonical(path);
    return {};
}

void RecoveryFile::attach(DBEngine& engine) {
    engine_ = &engine;
    engine.settings().listener = this;
}

void RecoveryFile::detach() {
    if (engine_ != nullptr && engine_->settings().listener == this) {
        engine_->settings().listener = nullptr;
    }
    engine_ = nullptr;
}

void RecoveryFile::completed(std::string_view line) {
    const std::vector<ReplayedScript>& replaying = engine_->scriptsReplaying();
    if (std::none_of(replaying.begin(), replaying.end(),
                     [this](const ReplayedScript& s) { return s.path == canonical_; })) {
        record(line);
    }
}

void RecoveryFile::record(std::string_view line) {
    if (fd_ < 0 || leftOutOfScripts(line)) {
        return;
    }
    // Runs inside the dispatcher as a line completes, so it allocates
    // nothing: running out of memory here must not undo a finished line.
    if (writeLine(fd_, line)) {
        ++recorded_;
    }
    dirty_ = true;
}

void RecoveryFile::sync() {
    if (fd_ >= 0 && dirty_) {
        ::fdatasync(fd_);
        dirty_ = false;
    }
}

void RecoveryFile::typedLineStarts(std::string_view line) {
    opening_.clear();
    if (leftBehind_.empty()) {
        return;
    }
    try {
        findOpened(line);
    } catch (const std::exception&) {
        opening_.clear();  // not known to replay anything: nothing is removed
    }
}

void RecoveryFile::findOpened(std::string_view line) {
    std::vector<std::string_view> tokens = tokenize(line);
    if (tokens.size() < 2 || tokens[0] != grammar::kOpen) {
        return;
    }
    std::string opened = canonical(std::string(tokens[1]) + std::string(kSuffix));
    for (const std::string& file : leftBehind_) {
        if (canonical(file) == opened) {
            opening_ = file;
        }
    }
    if (opening_.empty()) {
        return;
    }
    // Every line of the file is one that SAVE keeps (this is how it was
    // written), so a whole replay records exactly that many lines.
    std::ifstream text(opening_, std::ios::binary);
    std::string entry;
    openingLines_ = 0;
    while (std::getline(text, entry)) {
        ++openingLines_;
    }
    recordedBefore_ = recorded_;
}

void RecoveryFile::typedLineEnded() {
    if (!opening_.empty() && openingLines_ > 0 && recorded_ - recordedBefore_ == openingLines_) {
        replayed_.push_back(opening_);
    }
    opening_.clear();
}

void RecoveryFile::finish() {
    if (fd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    for (const std::string& file : replayed_) {
        ::unlink(file.c_str());
    }
}
