// All-or-nothing script writing; see script_file.h.
#include "engine/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "store/platform.h"

namespace scriptfile {

// What the new file takes over from the old one.
struct OldFile {
    bool exists = false;
    struct stat st {};
};

namespace {

WriteFunction writeFunction = &::write;

// The folder part of `path`, with its final slash ("" for a bare name).
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that writing `path` should replace: `path` itself, or where its
// chain of symbolic links ends (a link to a file not there yet leads to
// where that file will be). False for a loop or an unreadable link.
bool followLinks(std::string& path) {
    constexpr int kMaxLinks = 40;  // as the system allows when it resolves a path
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return true;
        }
        char target[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            return false;
        }
        std::string_view next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? std::string() : folderOf(path);
        path.append(next);
    }
    return false;
}

// 0 when the target may be replaced, or why not: the old file exists and
// the process may not write it, or it is no regular file.
int mayReplace(const std::string& path, OldFile& old) {
    old.exists = ::stat(path.c_str(), &old.st) == 0;
    if (!old.exists) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(old.st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(old.st.st_mode)) {
        return EEXIST;
    }
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Gives the new file the old one's owner, group and mode, or, for a new
// script, the mode a plain create would give it. Done once the bytes are
// written, since writing clears the set-id bits of a file, as does a change
// of owner; the mode comes last and restores them.
bool takeOver(const OldFile& old, int fd) {
    if (!old.exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd, 0666 & ~mask) == 0;
    }
    // A process may not give a file away; it may still keep the group when
    // it belongs to it.
    if ((old.st.st_uid != ::geteuid() || old.st.st_gid != ::getegid()) &&
        ::fchown(fd, old.st.st_uid, old.st.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st.st_gid);
    }
    return ::fchmod(fd, old.st.st_mode & 07777) == 0;
}

// Flushes the entry of a renamed file to the device. A folder that cannot be
// opened or a file system without folder syncs leaves nothing more to do.
bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    bool ok = platform::syncToDevice(fd) || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

// A temporary file next to the target; closed and removed when it goes out
// of scope, unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& folder) : name_(folder + ".dbms-XXXXXX") {
        fd_ = ::mkstemp(name_.data());
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (created_) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    // Closes the descriptor; false when the last writes failed to land.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // Renames the closed file to `path`; it is no longer removed afterwards.
    bool renameTo(const std::string& path) {
        if (::rename(name_.c_str(), path.c_str()) != 0) {
            return false;
        }
        created_ = false;
        return true;
    }

  private:
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
};

bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t n = writeFunction(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::size_t most, std::string& text, int& error) {
    char buffer[1 << 16];
    while (text.size() <= most) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

int openToRead(const std::string& path, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

void setWriteFunction(WriteFunction write) {
    writeFunction = write == nullptr ? &::write : write;
}

constexpr std::size_t kChunk = std::size_t{1} << 20;

PendingFile::PendingFile(const std::string& path, bool throughLinks) : target_(path) {
    if (path.find('\0') != std::string::npos) {
        error_ = EINVAL;
        return;  // no file has such a name; the system would see only a prefix
    }
    struct stat link {};
    if (!throughLinks && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        error_ = ELOOP;
        return;
    }
    if (!followLinks(target_)) {
        error_ = ELOOP;
        return;
    }
    old_ = std::make_unique<OldFile>();
    error_ = mayReplace(target_, *old_);
    if (error_ != 0) {
        return;
    }
    folder_ = folderOf(target_);
    temporary_ = std::make_unique<TemporaryFile>(folder_);
    ok_ = temporary_->fd() >= 0;
    if (ok_) {
        chunk_.reserve(kChunk);
    } else {
        error_ = errno;
    }
}

PendingFile::~PendingFile() = default;

void PendingFile::write(std::string_view bytes) {
    if (!ok_) {
        return;
    }
    if (chunk_.size() + bytes.size() > kChunk) {
        drain();
        if (bytes.size() >= kChunk) {
            if (ok_ && !writeAll(temporary_->fd(), bytes)) {
                ok_ = false;
                error_ = errno;
            }
            return;
        }
    }
    chunk_.append(bytes);
}

void PendingFile::drain() {
    if (ok_ && !writeAll(temporary_->fd(), chunk_)) {
        ok_ = false;
        error_ = errno;
    }
    chunk_.clear();
}

bool PendingFile::commit() {
    drain();
    if (!ok_) {
        temporary_.reset();  // removed now, not when this object goes
        return false;
    }
    ok_ = false;
    bool placed = takeOver(*old_, temporary_->fd()) && platform::syncToDevice(temporary_->fd()) &&
                  temporary_->close() && temporary_->renameTo(target_);
    if (!placed) {
        error_ = errno;
    }
    temporary_.reset();
    if (placed && !syncFolder(folder_)) {
        error_ = errno;
        return false;
    }
    return placed;
}

bool publish(const std::string& path, const std::vector<std::string_view>& lines) {
    PendingFile file(path);
    for (std::string_view line : lines) {
        file.write(line);
        file.put('\n');
    }
    return file.commit();
}

}  // namespace scriptfile
