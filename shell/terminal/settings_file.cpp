// The file of the terminal's settings; see settings_file.h.
#include "shell/terminal/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/command_text.h"
#include "engine/script_file.h"
#include "shell/terminal/file_io.h"
#include "shell/terminal/messages.h"
#include "shell/tokenizer.h"

namespace {

// The most a settings file is read of: a few lines are all it needs, and a
// file that goes on without end (a device) must not take the memory there is.
constexpr std::size_t kMostRead = std::size_t{1} << 20;

// The lines of the file, or nullopt when it cannot be read (`why` says
// why); a missing file has none. Only a regular file is read: a FIFO, a
// device or a terminal would make the session wait before its first prompt
// or never end, so it is not even opened for reading in a way that can wait.
std::optional<std::vector<std::string>> linesOf(const std::string& path, std::string& why) {
    std::vector<std::string> lines;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return lines;
        }
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        why = msg::kUnsafeNotFile;
    } else if (static_cast<std::size_t>(st.st_size) > kMostRead) {
        why = msg::kSettingsTooLarge;
    }
    if (!why.empty()) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    int error = 0;
    bool read = scriptfile::readAll(fd, kMostRead, text, error);
    ::close(fd);
    if (!read) {
        why = std::strerror(error);
        return std::nullopt;
    }
    if (text.size() > kMostRead) {  // it grew while it was read
        why = msg::kSettingsTooLarge;
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A line of the file as a note on standard error shows it: a control
// character (an escape a terminal would obey, C1 controls as UTF-8 writes
// them included) as \xHH, and a long line cut after about 200 bytes.
std::string shown(std::string_view line) {
    constexpr std::size_t kMostShown = 200;
    constexpr char kHex[] = "0123456789abcdef";
    auto hex = [&](std::string& text, unsigned char byte) {
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    };
    std::string text;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (text.size() >= kMostShown && (byte & 0xC0) != 0x80) {
            break;  // at the start of a character
        }
        auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            hex(text, byte);
            hex(text, next);
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            hex(text, byte);
        } else {
            text += line[i];
        }
    }
    if (i < line.size()) {
        text += "...";
    }
    return text;
}

bool isComment(std::string_view line) {
    std::string_view first = firstToken(line);
    return first.empty() || first.front() == '#';
}

}  // namespace

std::optional<std::string> SettingsFile::location() {
    if (const char* named = std::getenv("DBMS_RC")) {
        if (*named == '\0') {
            return std::nullopt;
        }
        return std::string(named);
    }
    std::string path = inHomeFolder(".dbmsrc");
    if (path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::vector<std::string> SettingsFile::load(ShellSettings& settings) const {
    std::vector<std::string> notes;
    std::string why;
    std::optional<std::vector<std::string>> lines = linesOf(path_, why);
    if (!lines) {
        notes.push_back(msg::fill(msg::kSettingsUnreadable, path_, why));
        return notes;
    }
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (!isComment(line) && !settings.read(line)) {
            notes.push_back(msg::fill(msg::kSettingsNotASetting, path_, i + 1, shown(line)));
        }
    }
    return notes;
}

bool SettingsFile::keep(ShellSettings::Name name, const ShellSettings& settings) const {
    std::string why;
    std::optional<std::vector<std::string>> lines = linesOf(path_, why);
    if (!lines) {
        return false;
    }
    std::string wanted = settings.line(name);
    std::vector<std::string> kept;
    bool placed = false;
    for (const std::string& line : *lines) {
        ShellSettings scratch;
        if (!isComment(line) && scratch.read(line) == name) {
            if (!placed) {
                kept.push_back(wanted);  // in place of the first line of that setting
                placed = true;
            }
            continue;
        }
        kept.push_back(line);
    }
    if (!placed) {
        kept.push_back(wanted);
    }
    std::vector<std::string_view> views(kept.begin(), kept.end());
    try {
        return scriptfile::publish(path_, views);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

SettingsKeeper SettingsFile::keeper() const {
    SettingsFile file = *this;
    return {[file](ShellSettings::Name name, const ShellSettings& settings) {
                return file.keep(name, settings);
            },
            path_};
}
