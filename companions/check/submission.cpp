// Reading submissions; see submission.h.
#include "companions/check/submission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companions/check/evaluation.h"
#include "companions/check/messages.h"
#include "engine/script_file.h"
#include "language/token_list.h"
#include "shell/dispatcher.h"
#include "store/messages.h"

namespace m = msg::check;

namespace {

// Far beyond any script a student writes by hand or saves.
constexpr std::size_t kMostBytes = std::size_t{16} << 20;

}  // namespace

bool readSubmission(const std::string& path, Submission& submission, std::string& error) {
    int failure = 0;
    int fd = scriptfile::openToRead(path, failure);
    if (fd < 0) {
        error = std::strerror(failure);
        return false;
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kMostBytes) {
            error = m::kSubmissionTooLarge;
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    submission.path = path;
    submission.queries.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (routesToQuery(TokenList(line))) {
            submission.queries.push_back(std::move(line));
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::size_t> answerTo(const Submission& submission, const std::string& name) {
    for (std::size_t i = 0; i < submission.queries.size(); ++i) {
        if (targetOf(submission.queries[i]) == name) {
            return i;
        }
    }
    return std::nullopt;
}
