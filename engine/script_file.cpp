// All-or-nothing script writing; see script_file.h.
#include "engine/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace scriptfile {
namespace {

WriteFunction writeFunction = &::write;

bool writeAll(int fd, const char* data, std::size_t size) {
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

void setWriteFunction(WriteFunction write) {
    writeFunction = write == nullptr ? &::write : write;
}

bool publish(const std::string& path, const std::vector<std::string_view>& lines) {
    if (path.find('\0') != std::string::npos) {
        return false;  // no file has such a name; the system would see only a prefix
    }
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, modeFor(path)) == 0;
    std::string chunk;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
        chunk.append(lines[i]);
        chunk.push_back('\n');
        if (chunk.size() >= kChunk) {
            ok = writeAll(fd, chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    ok = ok && writeAll(fd, chunk.data(), chunk.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace scriptfile
