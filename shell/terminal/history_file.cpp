// Lasting history; see history_file.h.
#include "shell/terminal/history_file.h"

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
#include "engine/script_file.h"
#include "shell/terminal/file_io.h"
#include "shell/terminal/messages.h"

namespace {

// A file held open and locked for the length of a scope: a regular file that
// may hold a person's history (see unsafeReason), never a link.
class LockedFile {
  public:
    LockedFile(const std::string& path, int flags, int lock, bool anyOwner) {
        // The history may be replaced by a cut between the open and the
        // lock: then the lock is taken again on the file now at the path.
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Not blocking: a FIFO put in the file's place must not hold the
            // session up (it is refused below).
            fd_ =
                ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600);
            if (fd_ < 0) {
                error_ = errno;
                return;
            }
            struct stat opened {};
            struct stat current {};
            if (::fstat(fd_, &opened) != 0) {
                error_ = errno;
                close();
                return;
            }
            reason_ = unsafeReason(opened, false, anyOwner);
            if (!reason_.empty()) {
                error_ = S_ISDIR(opened.st_mode) ? EISDIR : EPERM;
                close();
                return;
            }
            int flagsNow = ::fcntl(fd_, F_GETFL);
            if (flagsNow >= 0) {
                ::fcntl(fd_, F_SETFL, flagsNow & ~O_NONBLOCK);
            }
            while (::flock(fd_, lock) != 0 && errno == EINTR) {
            }
            if (::lstat(path.c_str(), &current) == 0 && current.st_ino == opened.st_ino &&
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
    // Set when the file was refused as no place for a person's history.
    std::string_view reason() const { return reason_; }

  private:
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
    int error_ = 0;
    std::string_view reason_;
};

// What a reading of the file found: its last entries (at most the limit
// asked for), how many entries it holds, and whether anything should go
// (entries past the limit, garbled lines).
struct Entries {
    std::vector<std::string> last;
    std::size_t count = 0;
    bool cut = false;
};

bool isEntry(std::string_view line) {
    return !line.empty() && line.size() <= HistoryFile::kLongestEntry &&
           line.find('\0') == std::string_view::npos;
}

// Reads `fd` from its start. Memory stays within `limit` entries and one
// line of at most kLongestEntry bytes, whatever the file holds.
Entries readEntries(int fd, std::size_t limit) {
    Entries found;
    std::deque<std::string> kept;
    std::string pending;
    bool overlong = false;  // the line being read is past kLongestEntry
    std::size_t lineBytes = 0;
    auto take = [&] {
        if (lineBytes == 0) {
            // an empty line: no entry, and nothing worth a cut
        } else if (!overlong && isEntry(pending)) {
            ++found.count;
            if (limit > 0) {
                kept.push_back(std::move(pending));
                if (kept.size() > limit) {
                    kept.pop_front();
                }
            }
        } else {
            found.cut = true;
        }
        pending.clear();
        overlong = false;
        lineBytes = 0;
    };
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        offset += n;
        std::string_view block(buffer, static_cast<std::size_t>(n));
        while (!block.empty()) {
            std::size_t feed = block.find('\n');
            std::string_view piece = block.substr(0, feed);
            lineBytes += piece.size();
            if (lineBytes > HistoryFile::kLongestEntry) {
                overlong = true;
                pending.clear();
            } else {
                pending.append(piece);
            }
            if (feed == std::string_view::npos) {
                break;
            }
            take();
            block.remove_prefix(feed + 1);
        }
    }
    take();  // a last line without its line break is an entry all the same
    found.cut = found.cut || found.count > limit;
    found.last.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    return found;
}

// The folder of `path`, and whether others may write it without the sticky
// bit, which would let them put a name of their own in the file's place.
bool folderOthersMayWrite(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) {
        return false;  // the open fails with the reason
    }
    return (info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0;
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
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || !isEntry(line)) {
        return false;
    }
    if (firstToken(line).empty()) {
        return false;  // blank
    }
    return line != previous;
}

bool HistoryFile::choose(FileProblem& problem) {
    auto refuse = [&](std::string_view reason) {
        problem = {msg::kHistoryNote, path_, 0, reason};
        return false;
    };
    struct stat link {};
    bool linked = ::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (linked) {
        // A history kept with a person's other dot files stays a link: the
        // file it names is the one cut and appended to. A link of another
        // user, or one that leads to no file yet, is not followed.
        std::error_code error;
        std::filesystem::path target = std::filesystem::canonical(path_, error);
        struct stat file {};
        if ((link.st_uid != ::geteuid() && link.st_uid != 0) || error ||
            ::lstat(target.c_str(), &file) != 0) {
            return refuse(msg::kUnsafeLink);
        }
        if (std::string_view reason = unsafeReason(file, false); !reason.empty()) {
            return refuse(reason);
        }
        path_ = target.string();
    }
    anyOwner_ = !linked && ::geteuid() == 0;
    if (folderOthersMayWrite(path_)) {
        return refuse(msg::kUnsafeFolderOthersWrite);
    }
    // A FIFO or a device is refused before it is opened: opening either may
    // block or act. (The lock below checks the file it opens once more.)
    struct stat file {};
    if (::lstat(path_.c_str(), &file) == 0) {
        if (S_ISDIR(file.st_mode)) {
            problem = {msg::kHistoryNote, path_, EISDIR};
            return false;
        }
        if (std::string_view reason = unsafeReason(file, false, anyOwner_); !reason.empty()) {
            return refuse(reason);
        }
    }
    return true;
}

std::vector<std::string> HistoryFile::open(FileProblem& problem) {
    problem = FileProblem{};
    if (!choose(problem)) {
        return {};
    }
    Entries entries;
    {
        LockedFile file(path_, O_RDWR | O_APPEND | O_CREAT, LOCK_EX, anyOwner_);
        if (file.fd() >= 0) {
            entries = readEntries(file.fd(), kLimit);
            writable_ = true;
            struct stat info {};
            ::fstat(file.fd(), &info);
            device_ = info.st_dev;
            inode_ = info.st_ino;
            size_ = info.st_size;
            entries_ = entries.count;
            if (entries.cut) {
                cut(entries.last, entries.count);
            }
            return std::move(entries.last);
        }
        problem = {msg::kHistoryNote, path_, file.error(), file.reason()};
        if (!file.reason().empty()) {
            return {};  // not to be read either
        }
    }
    // Not writable (a read-only disk, say): the earlier entries may still be read.
    LockedFile readOnly(path_, O_RDONLY, LOCK_SH, anyOwner_);
    if (readOnly.fd() >= 0) {
        entries = readEntries(readOnly.fd(), kLimit);
    }
    return std::move(entries.last);
}

void HistoryFile::cut(const std::vector<std::string>& last, std::size_t count) {
    // Written beside the file and renamed over it, so a crash leaves one or
    // the other whole. Appenders wait for the lock held on the file, then
    // find that the path names a new file and lock that one.
    std::string text;
    for (const std::string& entry : last) {
        text += entry;
        text += '\n';
    }
    scriptfile::PendingFile file(path_, false);
    file.write(text);
    if (!file.commit()) {
        entries_ = count;  // still too many: the next append tries again
        return;
    }
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    size_ = static_cast<off_t>(text.size());
    entries_ = last.size();
}

bool HistoryFile::failed(int error) {
    if (!failureSaid_) {
        failureSaid_ = true;
        report({msg::kHistoryWrite, path_, error == 0 ? EIO : error});
    }
    return false;
}

bool HistoryFile::append(std::string_view line) {
    if (!writable_) {
        return false;
    }
    LockedFile file(path_, O_RDWR | O_APPEND | O_CREAT, LOCK_EX, anyOwner_);
    if (file.fd() < 0) {
        return failed(file.error());
    }
    struct stat now {};
    if (::fstat(file.fd(), &now) != 0) {
        return failed(errno);
    }
    // Another session's appends, a cut or a person's edit since this
    // session last wrote: count the entries again.
    if (now.st_dev != device_ || now.st_ino != inode_ || now.st_size != size_) {
        entries_ = readEntries(file.fd(), 0).count;
    }
    char last = '\n';
    bool breakFirst =
        now.st_size > 0 && ::pread(file.fd(), &last, 1, now.st_size - 1) == 1 && last != '\n';
    if (int error = appendLine(file.fd(), line, breakFirst); error != 0) {
        return failed(error);
    }
    device_ = now.st_dev;
    inode_ = now.st_ino;
    size_ = now.st_size + static_cast<off_t>(line.size() + 1 + (breakFirst ? 1 : 0));
    if (++entries_ > kLimit) {
        Entries entries = readEntries(file.fd(), kLimit);
        cut(entries.last, entries.count);
    }
    return true;
}
