// All-or-nothing script writing; see script_file.h.
#include "engine/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace scriptfile {
namespace {

WriteFunction writeFunction = &::write;

// Mode for the new file: the old file's, or what a plain create would give.
mode_t modeFor(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return st.st_mode & 07777;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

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

void setWriteFunction(WriteFunction write) {
    writeFunction = write == nullptr ? &::write : write;
}

constexpr std::size_t kChunk = std::size_t{1} << 20;

PendingFile::PendingFile(std::string path) : path_(std::move(path)) {
    if (path_.find('\0') != std::string::npos) {
        return;  // no file has such a name; the system would see only a prefix
    }
    temporary_ = path_ + ".XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        temporary_.clear();  // nothing was made, nothing to remove
        return;
    }
    ok_ = ::fchmod(fd_, modeFor(path_)) == 0;
    chunk_.reserve(kChunk);
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void PendingFile::write(std::string_view bytes) {
    if (!ok_) {
        return;
    }
    if (chunk_.size() + bytes.size() > kChunk) {
        drain();
        if (bytes.size() >= kChunk) {
            ok_ = ok_ && writeAll(fd_, bytes);
            return;
        }
    }
    chunk_.append(bytes);
}

void PendingFile::drain() {
    ok_ = ok_ && writeAll(fd_, chunk_);
    chunk_.clear();
}

bool PendingFile::commit() {
    if (fd_ < 0) {
        return false;
    }
    drain();
    bool ok = ok_ && ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && ::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    ok_ = false;
    return ok;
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
