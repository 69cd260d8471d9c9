// Helpers for the terminal layer's files; see file_io.h.
#include "shell/terminal/file_io.h"

#include <pwd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/script_file.h"
#include "shell/terminal/messages.h"
#include "store/output.h"

// Hands the optional leading feed, the line and its closing feed to writev as three parts, so no
// joined copy of the line is built.
int appendLine(int fd, std::string_view line, bool breakFirst) {
    struct stat before {};
    // Taken before the first write, because a failed append is cut back to this size; if it cannot
    // be had, nothing is written.
    if (::fstat(fd, &before) != 0) {
        return errno;
    }
    char feed = '\n';
    struct iovec parts[] = {
        {&feed, breakFirst ? std::size_t{1} : 0},
        {const_cast<char*>(line.data()), line.size()},
        {&feed, 1},
    };
    std::size_t left = parts[0].iov_len + line.size() + 1;
    int first = 0;
    int error = 0;
    // One call writes the whole line in all but the rarest cases (a signal,
    // a disk that fills up part-way); the loop takes up what is left.
    while (left > 0) {
        ssize_t n = ::writev(fd, parts + first, 3 - first);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A writev that returns 0 with bytes left sets no errno, so ENOSPC is reported and the
            // loop ends instead of spinning.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        auto written = static_cast<std::size_t>(n);
        left -= written;
        // Steps over the parts written in full. With a leading feed and "abc" the lengths are 1, 3
        // and 1; if 3 bytes go out, part 0 is passed, 2 bytes remain, and part 1 is moved on to
        // "c" with length 1. An empty part is passed too.
        while (first < 3 && written >= parts[first].iov_len) {
            written -= parts[first].iov_len;
            ++first;
        }
        if (first < 3) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + written;
            parts[first].iov_len -= written;
        }
    }
    // The failure was saved in `error` because ftruncate may overwrite errno; the caller gets the
    // write's error even when the cut fails.
    if (error != 0) {
        // Half a line would be glued to the next one: take it back.
        while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    return error;
}

// The first test that fails gives the reason: kind, then owner, then write permission.
std::string_view unsafeReason(const struct stat& info, bool folder, bool anyOwner) {
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        return folder ? msg::kUnsafeNotFolder : msg::kUnsafeNotFile;
    }
    if (!anyOwner && info.st_uid != ::geteuid()) {
        return msg::kUnsafeOwner;
    }
    if ((info.st_mode & S_IWOTH) != 0) {
        return msg::kUnsafeOthersWrite;
    }
    return {};
}

std::string inHomeFolder(std::string_view name) {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, and a user without a password entry leaves `home` null for
    // the check below.
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0') {
        return {};
    }
    std::string path(home);
    // A home of "/" gives "/.dbmsrc", without a doubled slash.
    if (!path.ends_with('/')) {
        path += '/';
    }
    return path.append(name);
}

FileProblem::FileProblem(const msg::Template<2>& message, std::string_view file, int error,
                         std::string_view reason)
    : note(msg::fill(message, file, reason.empty() ? std::strerror(error) : reason)),
      error(error) {}

void report(const FileProblem& problem) {
    if (problem.note.empty()) {
        return;
    }
    // The line feed is joined on first, so note and line break go out in one writeAll call.
    std::string line = problem.note;
    line += '\n';
    (void)scriptfile::writeAll(STDERR_FILENO, line);
}
