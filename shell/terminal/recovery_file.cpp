// Recovery file; see recovery_file.h.
#include "shell/terminal/recovery_file.h"

#include <dirent.h>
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
#include <system_error>

#include "engine/command_text.h"
#include "shell/terminal/file_io.h"
#include "shell/terminal/messages.h"

namespace {

constexpr std::string_view kPrefix = "session-";
constexpr std::string_view kSuffix = ".txt";
// A session's file before it has its name (see create); one left behind by a
// session killed in that instant holds nothing and is removed.
constexpr std::string_view kPendingPrefix = ".pending-session-";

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
    return true;
}

// Opens the folder of the recovery files; -1 with `problem` set when it
// cannot be used.
int openFolder(const std::string& folder, FileProblem& problem) {
    struct stat link {};
    if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        link.st_uid != ::geteuid() && link.st_uid != 0) {
        problem = {msg::kRecoveryNote, folder, 0, msg::kUnsafeLink};
        return -1;
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = {msg::kRecoveryNote, folder, errno};
        return -1;
    }
    struct stat info {};
    std::string_view reason = ::fstat(fd, &info) == 0 ? unsafeReason(info, true) : "";
    if (!reason.empty()) {
        ::close(fd);
        problem = {msg::kRecoveryNote, folder, 0, reason};
        return -1;
    }
    return fd;
}

// True when `name` in `folder` is a regular file of this user's that no
// running session holds. Opens nothing else: a FIFO or a device there is
// passed over. Empty files of ended sessions, and pending files nobody
// holds, are removed on the way.
bool leftByEndedSession(int folder, const char* name, bool pending) {
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !unsafeReason(seen, false).empty()) {
        return false;
    }
    int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ended = ::fstat(fd, &info) == 0 && info.st_ino == seen.st_ino &&
                 info.st_dev == seen.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ended && (pending || info.st_size == 0)) {
        ::unlinkat(folder, name, 0);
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

// True when OPEN reads `name` as one token that names the file: no white
// space, and no double quote in front (a token that begins with one may
// run on past a blank).
bool oneToken(std::string_view name) {
    return !name.empty() && name.front() != '"' &&
           std::none_of(name.begin(), name.end(), isWhiteSpace);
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

std::string RecoveryFile::openName(const std::string& file) {
    std::string stem =
        file.ends_with(kSuffix) ? file.substr(0, file.size() - kSuffix.size()) : file;
    if (oneToken(stem)) {
        return stem;
    }
    std::error_code error;
    std::string relative = std::filesystem::proximate(stem, error).string();
    return !error && oneToken(relative) ? relative : std::string();
}

RecoveryFile::~RecoveryFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

FileProblem RecoveryFile::start(const std::string& folder) {
    if (folder.empty()) {
        return {};
    }
    if (!makeFolders(folder)) {
        return {msg::kRecoveryNote, folder, errno};
    }
    FileProblem problem;
    folder_ = openFolder(folder, problem);
    if (folder_ < 0) {
        return problem;
    }
    folderPath_ = folder;
    // The folder is read through a descriptor of its own (closedir closes it).
    if (DIR* listing = ::fdopendir(::dup(folder_))) {
        while (dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            bool pending = name.starts_with(kPendingPrefix);
            if (((name.starts_with(kPrefix) && name.ends_with(kSuffix)) || pending) &&
                leftByEndedSession(folder_, entry->d_name, pending)) {
                leftBehind_.push_back(folder + "/" + entry->d_name);
            }
        }
        ::closedir(listing);
    }
    // The names begin with the time the session started.
    std::sort(leftBehind_.rbegin(), leftBehind_.rend());

    if (int error = create(); error != 0) {
        return {msg::kRecoveryNote, folder + "/" + sessionName(1), error};
    }
    path_ = folder + "/" + name_;
    canonical_ = canonical(path_);
    return {};
}

int RecoveryFile::create() {
    // Made and locked under a pending name, and only then given its own:
    // a session that scans the folder meanwhile finds it locked, never
    // free. The pending file is linked to its name, so the lock comes along.
    std::string pid = std::to_string(::getpid());
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string pending = std::string(kPendingPrefix) + pid + "-" + std::to_string(attempt);
        int fd = ::openat(folder_, pending.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return errno;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);  // a scan took it for a leftover and removes it
            continue;
        }
        for (int n = 1; n <= 100; ++n) {
            std::string name = sessionName(n);
            int placed = ::linkat(folder_, pending.c_str(), folder_, name.c_str(), 0);
#ifdef RENAME_NOREPLACE
            if (placed != 0 && errno != EEXIST && errno != ENOENT) {
                // A file system without hard links: a rename that replaces nothing.
                placed =
                    ::renameat2(folder_, pending.c_str(), folder_, name.c_str(), RENAME_NOREPLACE);
            }
#endif
            if (placed == 0) {
                ::unlinkat(folder_, pending.c_str(), 0);
                fd_ = fd;
                name_ = name;
                return 0;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        int error = errno;
        ::unlinkat(folder_, pending.c_str(), 0);
        ::close(fd);
        if (error != ENOENT) {
            return error;
        }
    }
    return EEXIST;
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

void RecoveryFile::logEmptied() {
    replayed_.clear();
    if (fd_ < 0) {
        return;
    }
    if (::ftruncate(fd_, 0) == 0) {
        writeError_ = 0;  // the file is whole again: empty, as the log is
        recorded_ = 0;
    } else if (writeError_ == 0) {
        writeError_ = errno;
    }
    dirty_ = true;
}

void RecoveryFile::record(std::string_view line) {
    if (fd_ < 0 || writeError_ != 0 || leftOutOfScripts(line)) {
        return;
    }
    // Runs inside the dispatcher as a line completes, so it allocates
    // nothing: running out of memory here must not undo a finished line.
    writeError_ = appendLine(fd_, line);
    if (writeError_ == 0) {
        ++recorded_;
    }
    dirty_ = true;
}

void RecoveryFile::sync() {
    if (fd_ >= 0 && dirty_) {
        if (::fdatasync(fd_) != 0 && errno != EINVAL && writeError_ == 0) {
            writeError_ = errno;
        }
        dirty_ = false;
    }
    if (writeError_ != 0 && !writeErrorSaid_) {
        writeErrorSaid_ = true;
        report({msg::kRecoveryWrite, path_, writeError_});
    }
}

void RecoveryFile::typedLineStarts() {
    recordedBefore_ = recorded_;
}

void RecoveryFile::typedLineEnded(const LineOutcome& outcome) {
    const ActedOn& acted = outcome.acted;
    // Every line of the file is one that SAVE keeps (this is how it was
    // written), so a whole replay records exactly as many lines as it read.
    if (acted.statement != ActedOn::Statement::Open || !acted.replayedToEnd ||
        acted.linesReplayed == 0 || recorded_ - recordedBefore_ != acted.linesReplayed) {
        return;
    }
    try {
        for (const std::string& file : leftBehind_) {
            if (canonical(file) == acted.scriptPath) {
                replayed_.push_back(file);
                return;
            }
        }
    } catch (const std::exception&) {
        // Not known to have replayed anything: nothing is removed.
    }
}

void RecoveryFile::finish() {
    if (fd_ >= 0) {
        ::unlinkat(folder_, name_.c_str(), 0);
        ::close(fd_);
        fd_ = -1;
    }
    for (const std::string& file : replayed_) {
        ::unlinkat(folder_, file.substr(file.rfind('/') + 1).c_str(), 0);
    }
}
