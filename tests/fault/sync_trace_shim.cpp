// Preloaded into the program by the fault and terminal tests (never linked
// into it): a record of how files reach the disk. Every fsync, fdatasync and
// rename is passed on and then noted, one line each, in the file named by
// DBMS_SYNC_TRACE:
//   fsync file | fsync folder | fsync other
//   fdatasync file | fdatasync other
//   rename FROM TO
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void note(const std::string& text) {
    const char* path = std::getenv("DBMS_SYNC_TRACE");
    if (path == nullptr) {
        return;
    }
    int saved = errno;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string line = text + "\n";
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
    errno = saved;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    struct stat st {};
    const char* kind = "other";
    if (::fstat(fd, &st) == 0) {
        kind = S_ISDIR(st.st_mode) ? "folder" : S_ISREG(st.st_mode) ? "file" : "other";
    }
    int result = real(fd);
    note(std::string("fsync ") + kind);
    return result;
}

extern "C" int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    struct stat st {};
    bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int result = real(fd);
    note(std::string("fdatasync ") + (file ? "file" : "other"));
    return result;
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    int result = real(from, to);
    if (result == 0) {
        note(std::string("rename ") + from + " " + to);
    }
    return result;
}
