// Grading in a child process; see sandbox.h.
#include "companions/check/sandbox.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

#include "companions/check/messages.h"
#include "engine/script_file.h"
#include "store/messages.h"
#include "store/output.h"

namespace m = msg::check;
using json = nlohmann::json;

namespace {

// The longest silence of a child beyond the time limit of a statement: the
// process's own start and the work between statements (comparing, shrinking
// steps) on a busy machine.
constexpr double kQuietMargin = 10;
// A sign of life at most this often (seconds), so that many short
// statements cost no more than a few writes.
constexpr double kSignEvery = 0.05;

void writeAll(int fd, const std::string& text) {
    if (!scriptfile::writeAll(fd, text)) {
        ::_exit(3);  // the parent is gone
    }
}

json toJson(const ExerciseResult& result) {
    return {{"name", result.name},
            {"verdict", static_cast<int>(result.verdict)},
            {"score", result.score},
            {"max_score", result.maxScore},
            {"output", result.output}};
}

ExerciseResult fromJson(const json& record) {
    ExerciseResult result;
    result.name = record.at("name").get<std::string>();
    result.verdict = static_cast<AnswerVerdict>(record.at("verdict").get<int>());
    result.score = record.at("score").get<double>();
    result.maxScore = record.at("max_score").get<double>();
    result.output = record.at("output").get<std::string>();
    return result;
}

// The child: grades `pending` in order and reports on `fd`.
[[noreturn]] void gradeInChild(int fd, const Grader& grader, const Submission& submission,
                               const std::vector<std::size_t>& pending,
                               std::set<std::size_t> overTime, double memoryMiB) {
    limitAddressSpace(memoryMiB);
    auto lastSign = std::chrono::steady_clock::now();
    Limits limits;
    limits.beforeLine = [fd, &lastSign] {
        auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - lastSign).count() >= kSignEvery) {
            lastSign = now;
            writeAll(fd, "alive\n");
        }
    };
    limits.beforeEvaluatedLine = [fd](std::size_t line) {
        writeAll(fd, json{{"line", line}}.dump() + "\n");
    };
    for (std::size_t index : pending) {
        writeAll(fd, json{{"begin", index}}.dump() + "\n");
        std::set<std::size_t> before = overTime;
        ExerciseResult result;
        try {
            result = grader.grade(index, submission, overTime, limits);
        } catch (const std::bad_alloc&) {
            result.name = grader.key().exercises[index].name;
            result.verdict = AnswerVerdict::OverMemory;
            result.maxScore = grader.key().exercises[index].points;
            result.output = std::string(m::kIt) + std::string(m::kOverMemory);
        }
        for (std::size_t line : overTime) {
            if (before.count(line) == 0) {
                writeAll(fd, json{{"over_time", line}}.dump() + "\n");
            }
        }
        writeAll(fd, json{{"result", toJson(result)}}.dump() + "\n");
    }
    ::_exit(0);
}

double quietLimit(const Grader& grader, const CheckOptions& options) {
    double longest = options.limits.seconds;
    for (const Exercise& exercise : grader.key().exercises) {
        longest = std::max(longest, exercise.timeLimit.value_or(0));
    }
    return 3 * longest + kQuietMargin;
}

// What the parent heard from one child.
struct Heard {
    std::vector<std::pair<std::size_t, ExerciseResult>> results;
    std::set<std::size_t> overTime;
    std::optional<std::size_t> grading;  // begun and not finished
    std::optional<std::size_t> running;  // the statement evaluated last, while nothing followed
    bool silenced = false;               // ended for falling silent
    int status = 0;
};

Heard listen(pid_t child, int fd, double quietSeconds) {
    Heard heard;
    std::string pending;
    char buffer[1 << 16];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(quietSeconds * 1000));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            ::kill(child, SIGKILL);
            heard.silenced = true;
            break;
        }
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            heard.running.reset();
            if (line == "alive") {
                continue;
            }
            json record = json::parse(line, nullptr, false);
            if (record.is_discarded()) {
                continue;
            }
            if (record.contains("line")) {
                heard.running = record["line"].get<std::size_t>();
            } else if (record.contains("begin")) {
                heard.grading = record["begin"].get<std::size_t>();
            } else if (record.contains("over_time")) {
                heard.overTime.insert(record["over_time"].get<std::size_t>());
            } else if (record.contains("result") && heard.grading) {
                heard.results.emplace_back(*heard.grading, fromJson(record["result"]));
                heard.grading.reset();
            }
        }
    }
    ::close(fd);
    while (::waitpid(child, &heard.status, 0) < 0 && errno == EINTR) {
    }
    return heard;
}

// The verdict of an exercise whose grading process ended before it could
// say: over the time limit when it fell silent, stopped when it died.
ExerciseResult cutShort(const Exercise& exercise, const Heard& heard) {
    ExerciseResult result;
    result.name = exercise.name;
    result.maxScore = exercise.points;
    if (heard.silenced) {
        result.verdict = AnswerVerdict::OverTime;
        result.output = m::kSilenced;
    } else {
        result.verdict = AnswerVerdict::Stopped;
        result.output = WIFSIGNALED(heard.status)
                            ? msg::fill(m::kStoppedBySignal, WTERMSIG(heard.status))
                            : msg::fill(m::kStoppedWithStatus, WEXITSTATUS(heard.status));
    }
    return result;
}

}  // namespace

void limitAddressSpace(double mebibytes) {
#if !defined(__SANITIZE_ADDRESS__)
    if (mebibytes > 0) {
        rlimit limit{};
        limit.rlim_cur = static_cast<rlim_t>(mebibytes * 1024 * 1024);
        limit.rlim_max = limit.rlim_cur;
        setrlimit(RLIMIT_AS, &limit);
    }
#else
    (void)mebibytes;
#endif
}

std::vector<ExerciseResult> gradeApart(const Grader& grader, const Submission& submission,
                                       double memoryMiB) {
    const std::vector<Exercise>& exercises = grader.key().exercises;
    std::vector<std::optional<ExerciseResult>> results(exercises.size());
    std::set<std::size_t> overTime;
    double quiet = quietLimit(grader, grader.options());
    for (;;) {
        std::vector<std::size_t> pending;
        for (std::size_t i = 0; i < exercises.size(); ++i) {
            if (!results[i]) {
                pending.push_back(i);
            }
        }
        if (pending.empty()) {
            break;
        }
        out().flush();
        int fds[2];
        pid_t child = -1;
        if (::pipe(fds) == 0) {
            child = ::fork();
            if (child < 0) {
                ::close(fds[0]);
                ::close(fds[1]);
            }
        }
        if (child < 0) {
            // No process to grade in: grade here, without the isolation.
            for (std::size_t index : pending) {
                results[index] = grader.grade(index, submission, overTime, {});
            }
            break;
        }
        if (child == 0) {
            ::close(fds[0]);
            gradeInChild(fds[1], grader, submission, pending, overTime, memoryMiB);
        }
        ::close(fds[1]);
        Heard heard = listen(child, fds[0], quiet);
        for (auto& [index, result] : heard.results) {
            results[index] = std::move(result);
        }
        overTime.insert(heard.overTime.begin(), heard.overTime.end());
        if (heard.running && overTime.insert(*heard.running).second) {
            // A statement stopped the process: the next one passes over it,
            // and the answers that read what it stores go over the limit.
            continue;
        }
        std::size_t stuck = heard.grading ? *heard.grading : pending.front();
        if (!results[stuck] && (heard.grading || heard.results.empty())) {
            results[stuck] = cutShort(exercises[stuck], heard);
        }
    }
    std::vector<ExerciseResult> all;
    all.reserve(results.size());
    for (std::optional<ExerciseResult>& result : results) {
        all.push_back(std::move(*result));
    }
    return all;
}
