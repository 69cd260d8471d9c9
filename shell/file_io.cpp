// Helpers for the terminal layer's files; see file_io.h.
#include "shell/file_io.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "store/output.h"

// Writes text to raw descriptors, finds paths in the home folder and passes file problems on to
// standard error. The functions share no state; writeLine relies on writeWhole's loop, which keeps
// no copy of the text.
bool writeWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (n <= 0) {
            return false;
        }
        // After 4 of 10 bytes, the next round writes the other 6.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeLine(int fd, std::string_view line) {
    // Two separate writes: if the second fails, the line stands without its line feed.
    return writeWhole(fd, line) && writeWhole(fd, "\n");
}

std::string inHomeFolder(std::string_view name) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // Without this, an empty home would give "/name", a path in the root folder.
    if (home == nullptr || *home == '\0') {
        return {};
    }
    std::string path(home);
    if (!path.ends_with('/')) {
        path += '/';
    }
    return path.append(name);
}

void report(const FileProblem& problem) {
    if (!problem.head.empty()) {
        reportOnStandardError(problem.head, problem.error);
    }
}
