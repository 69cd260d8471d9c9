// Reading a given file; see text_file.h.
#include "companions/check/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companions/check/messages.h"
#include "engine/script_file.h"

// Reads a regular file whole, within a bound. The checks are made on the open descriptor, not on
// the path, so the file that was tested is the one that is read, and each way out after a
// successful open closes it.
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
    int error = 0;
    bool read = scriptfile::readAll(fd, most, text, error);
    ::close(fd);
    if (!read) {
        why = std::strerror(error);
        return FileRead::Unreadable;
    }
    // A file of exactly `most` bytes is still accepted.
    return text.size() > most ? FileRead::TooLarge : FileRead::Read;
}
