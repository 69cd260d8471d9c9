// Shared pieces of the harnesses; see fuzz_support.h.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fuzzsupport {

namespace {

int reportFd = STDERR_FILENO;

}  // namespace

const std::filesystem::path& scratch() {
    // Never destroyed: a handler registered while a static is being made
    // runs at exit after that static is gone, and this one needs the path.
    static const std::filesystem::path* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dbms-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch(), ignored);
        });
        return new std::filesystem::path(pattern);
    }();
    return *folder;
}

void emptyScratch() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void reportTo(int fd) {
    reportFd = fd;
}

void fail(std::string_view what, std::string_view detail) {
    std::string text = "property broken: ";
    text += what;
    if (!detail.empty()) {
        text += "\n  ";
        text.append(detail.substr(0, 600));
    }
    text += '\n';
    if (::write(reportFd, text.data(), text.size()) < 0) {
        // Nothing better to do: the abort below still reports the input.
    }
    std::abort();
}

}  // namespace fuzzsupport
