// Preloaded into dbms-csv by csv_test.py: the first time the program seeks a
// file back to its start (the second pass of an import), the file that
// DBMS_CHANGE_FILE names is first given the text of DBMS_CHANGE_TEXT, as if
// someone saved it over between the two passes.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool changed = false;

void changeOnce(off_t offset, int whence) {
    const char* file = std::getenv("DBMS_CHANGE_FILE");
    const char* text = std::getenv("DBMS_CHANGE_TEXT");
    if (changed || offset != 0 || whence != SEEK_SET || file == nullptr || text == nullptr) {
        return;
    }
    changed = true;
    int fd = ::open(file, O_WRONLY | O_TRUNC);
    if (fd >= 0) {
        (void)!::write(fd, text, std::strlen(text));
        ::close(fd);
    }
}

}  // namespace

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    using Lseek = off_t (*)(int, off_t, int);
    static auto real = reinterpret_cast<Lseek>(::dlsym(RTLD_NEXT, "lseek"));
    changeOnce(offset, whence);
    return real(fd, offset, whence);
}

extern "C" off64_t lseek64(int fd, off64_t offset, int whence) {
    using Lseek = off64_t (*)(int, off64_t, int);
    static auto real = reinterpret_cast<Lseek>(::dlsym(RTLD_NEXT, "lseek64"));
    changeOnce(static_cast<off_t>(offset), whence);
    return real(fd, offset, whence);
}
