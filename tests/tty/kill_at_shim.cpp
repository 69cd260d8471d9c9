// Preloaded into the program by kill_test.py (never linked into it): a kill
// at an exact step of the program's work on files. The steps are the calls
// that change a file or make it last: write, writev, ftruncate, fchmod,
// fchown, fsync, fdatasync, rename, link and unlink, on a regular file or a
// folder (what goes to the terminal is no step).
//   DBMS_KILL_AT=N      the process sends itself SIGKILL just before step N
//                       (counted from 1);
//   DBMS_KILL_TRACE=F   each step is noted in file F, one line each: its
//                       number, the call and the file's path.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long steps = 0;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

std::string pathOf(int fd) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
}

// One step: the kill, when it is the one asked for, or its note.
void step(const char* call, const std::string& path) {
    int saved = errno;
    ++steps;
    if (const char* at = std::getenv("DBMS_KILL_AT"); at != nullptr && std::atol(at) == steps) {
        ::kill(::getpid(), SIGKILL);
    }
    if (const char* trace = std::getenv("DBMS_KILL_TRACE")) {
        static auto realWrite = next<ssize_t (*)(int, const void*, std::size_t)>("write");
        int fd = ::open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::string line = std::to_string(steps) + " " + call + " " + path + "\n";
            (void)!realWrite(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    errno = saved;
}

void stepOn(const char* call, int fd) {
    if (isFile(fd)) {
        step(call, pathOf(fd));
    }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
    stepOn("write", fd);
    return real(fd, data, size);
}

extern "C" ssize_t writev(int fd, const struct iovec* parts, int count) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    stepOn("writev", fd);
    return real(fd, parts, count);
}

extern "C" int ftruncate(int fd, off_t size) {
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    stepOn("ftruncate", fd);
    return real(fd, size);
}

extern "C" int fchmod(int fd, mode_t mode) {
    static auto real = next<int (*)(int, mode_t)>("fchmod");
    stepOn("fchmod", fd);
    return real(fd, mode);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
    static auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    stepOn("fchown", fd);
    return real(fd, owner, group);
}

extern "C" int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    stepOn("fsync", fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    stepOn("fdatasync", fd);
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    step("rename", std::string(from) + " " + to);
    return real(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    step("linkat", std::string(from) + " " + to);
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    step("unlink", path);
    return real(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    step("unlinkat", path);
    return real(folder, path, flags);
}
