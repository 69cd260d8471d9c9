// Preloaded into the program by the fault tests (never linked into it): a
// disk that fills up part-way. Writes to regular files take eight bytes in
// all, and every write after that fails with ENOSPC. Writes to anything else
// (pipes, terminals) pass through unchanged.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {
constexpr std::size_t kRoom = 8;
std::size_t used = 0;
}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::size_t room = kRoom - used;
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = size < room ? size : room;
        used += size;
    }
    return ::syscall(SYS_write, fd, data, size);
}
