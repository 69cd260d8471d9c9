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

// The lines of the file, or nullopt when it cannot be read (`error` says
// why); a missing file has none.
std::optional<std::vector<std::string>> linesOf(const std::string& path, int& error) {
    std::vector<std::string> lines;
    int fd = scriptfile::openToRead(path, error);
    if (fd < 0) {
        if (error == ENOENT) {
            return lines;
        }
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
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
    int error = 0;
    std::optional<std::vector<std::string>> lines = linesOf(path_, error);
    if (!lines) {
        notes.push_back(msg::fill(msg::kSettingsUnreadable, path_, std::strerror(error)));
        return notes;
    }
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (!isComment(line) && !settings.read(line)) {
            notes.push_back(msg::fill(msg::kSettingsNotASetting, path_, i + 1, line));
        }
    }
    return notes;
}

bool SettingsFile::keep(ShellSettings::Name name, const ShellSettings& settings) const {
    int error = 0;
    std::optional<std::vector<std::string>> lines = linesOf(path_, error);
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
