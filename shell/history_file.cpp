// Lasting history; see history_file.h.
#include "shell/history_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>

#include "engine/command_text.h"
#include "shell/file_io.h"
#include "store/messages.h"

namespace {

// A file held open and locked for the length of a scope.
class LockedFile {
  public:
    LockedFile(const std::string& path, int flags, int lock) {
        // The history may be replaced by a trim between the open and the
        // lock: then the lock is taken again on the file now at the path.
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
            if (fd_ < 0) {
                error_ = errno;
                return;
            }
            struct stat opened {};
            struct stat current {};
            int flagsNow = ::fcntl(fd_, F_GETFL);
            if (flagsNow >= 0) {
                ::fcntl(fd_, F_SETFL, flagsNow & ~O_NONBLOCK);
            }
            if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                error_ = S_ISDIR(opened.st_mode) ? EISDIR : EINVAL;
                close();
                return;
            }
            while (::flock(fd_, lock) != 0 && errno == EINTR) {
            }
            if (::stat(path.c_str(), &current) == 0 && current.st_ino == opened.st_ino &&
                current.st_dev == opened.st_dev) {
                return;
            }
            close();
        }
        error_ = EAGAIN;
    }
    ~LockedFile() { close(); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }

  private:
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
    int error_ = 0;
};

// The last `limit` entries of the file's text: its non-empty lines without
// NUL bytes (a garbled line is skipped, not loaded in pieces).
std::vector<std::string> readEntries(int fd, std::size_t limit, bool& longer) {
    std::deque<std::string> kept;
    std::string pending;
    char buffer[1 << 16];
    longer = false;
    auto take = [&](std::string& line) {
        if (!line.empty() && line.find('\0') == std::string::npos) {
            kept.push_back(std::move(line));
            if (kept.size() > limit) {
                kept.pop_front();
                longer = true;
            }
        } else {
            longer = longer || !line.empty();
        }
        line.clear();
    };
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                take(pending);
            } else {
                pending.push_back(buffer[i]);
            }
        }
    }
    take(pending);
    return {kept.begin(), kept.end()};
}

}  // namespace

std::optional<std::string> HistoryFile::location() {
    if (const char* named = std::getenv("DBMS_HISTORY")) {
        if (*named == '\0') {
            return std::nullopt;
        }
        return std::string(named);
    }
    return inHomeFolder(".dbms_history");
}

bool HistoryFile::worthRecording(std::string_view line, std::string_view previous) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t') {
        return false;
    }
    if (firstToken(line).empty()) {
        return false;  // blank
    }
    return line != previous;
}

std::vector<std::string> HistoryFile::open(FileProblem& problem) {
    problem = FileProblem{};
    // A history that is a symbolic link (kept with a person's other dot
    // files, say) stays one: the file it names is the one cut and appended to.
    std::error_code error;
    if (std::filesystem::is_symlink(path_, error)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(path_, error);
        if (!error) {
            path_ = target.string();
        }
    }
    std::vector<std::string> entries;
    bool longer = false;
    {
        LockedFile file(path_, O_RDWR | O_APPEND | O_CREAT, LOCK_EX);
        if (file.fd() >= 0) {
            entries = readEntries(file.fd(), kLimit, longer);
            writable_ = true;
            if (longer) {
                trim(file.fd(), entries);
            }
            entries_ = entries.size();
            return entries;
        }
        problem = {std::string(msg::kNoteHead) + path_ + std::string(msg::kHistoryNoteTail),
                   file.error()};
    }
    // Not writable (a read-only disk, say): the earlier entries may still be read.
    LockedFile readOnly(path_, O_RDONLY, LOCK_SH);
    if (readOnly.fd() >= 0) {
        entries = readEntries(readOnly.fd(), kLimit, longer);
    }
    return entries;
}

void HistoryFile::trim(int fd, const std::vector<std::string>& entries) {
    // Written beside the file and renamed over it, so a crash leaves one or
    // the other whole. Appenders wait for the lock held on `fd`, then find
    // that the path names a new file and lock that one.
    std::string temporary = path_ + ".new";
    int out =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        return;
    }
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += '\n';
    }
    struct stat old {};
    bool written = writeWhole(out, text) && ::fstat(fd, &old) == 0 &&
                   ::fchmod(out, old.st_mode & 07777) == 0 && ::fdatasync(out) == 0;
    ::close(out);
    if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

void HistoryFile::append(std::string_view line) {
    if (!writable_) {
        return;
    }
    LockedFile file(path_, O_RDWR | O_APPEND | O_CREAT, LOCK_EX);
    if (file.fd() < 0) {
        return;
    }
    std::string entry(line);
    entry += '\n';
    if (!writeWhole(file.fd(), entry) || ++entries_ <= kLimit) {
        return;
    }
    // Past the limit: what the file holds now (other sessions' lines
    // included) is cut to its last entries.
    bool longer = false;
    if (::lseek(file.fd(), 0, SEEK_SET) == 0) {
        std::vector<std::string> entries = readEntries(file.fd(), kLimit, longer);
        if (longer) {
            trim(file.fd(), entries);
        }
        entries_ = entries.size();
    }
}
