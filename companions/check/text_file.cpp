// Reading a given file; see text_file.h.
#include "companions/check/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companions/check/messages.h"

FileRead readTextFile(const std::string& path, std::size_t most, std::string& text,
                      std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return FileRead::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::string(msg::check::kNotAFile);
        ::close(fd);
        return FileRead::Unreadable;
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return FileRead::Unreadable;
        }
        if (got == 0) {
            ::close(fd);
            return FileRead::Read;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > most) {
            ::close(fd);
            return FileRead::TooLarge;
        }
    }
}
