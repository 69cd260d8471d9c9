// Grading in a child process; see sandbox.h.
#include "companions/check/sandbox.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "companions/check/messages.h"
#include "engine/script_file.h"
#include "store/memory_budget.h"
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
// No record of a child is larger than this: a longer length is a broken pipe.
constexpr std::uint32_t kMostRecord = std::uint32_t{1} << 30;

// Used by the child alone, through send(). `_exit` ends the process at once, without exit handlers
// or a flush of stdio buffers that fork copied from the parent.
void writeAll(int fd, const std::string& text) {
    if (!scriptfile::writeAll(fd, text)) {
        ::_exit(3);  // the parent is gone
    }
}

// One record: its length (four bytes, least significant first), then CBOR.
void send(int fd, const json& record) {
    // A record of 300 bytes (0x12C) gets the prefix 2C 01 00 00. listen() relies on this layout to
    // find where records end in the stream, so both must change together.
    std::vector<std::uint8_t> cbor = json::to_cbor(record);
    std::string bytes(4, '\0');
    auto size = static_cast<std::uint32_t>(cbor.size());
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    bytes.append(cbor.begin(), cbor.end());
    writeAll(fd, bytes);
}

// Points are all or nothing: only Correct earns them. The parent calls this too, taking name and
// points from its own key, so the child need send only the verdict and the output.
ExerciseResult resultOf(const Exercise& exercise, AnswerVerdict verdict, std::string output) {
    ExerciseResult result;
    result.name = exercise.name;
    result.verdict = verdict;
    result.maxScore = exercise.points;
    result.score = verdict == AnswerVerdict::Correct ? exercise.points : 0;
    result.output = std::move(output);
    return result;
}

// The child: grades `pending` in order and reports on `fd`.
[[noreturn]] void gradeInChild(int fd, pid_t parent, const Grader& grader, const Plan& plan,
                               const std::vector<std::size_t>& pending,
                               const std::map<std::size_t, Failure>& skip, double budgetLeft,
                               double memoryMiB) {
    // A child outlives no parent: ended with it, or now if it is gone already.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This test must follow prctl: a parent that ended before that call causes no signal, but the
    // child then sees another parent id.
    if (::getppid() != parent) {
        ::_exit(3);
    }
    // Set in the child, so that the limit does not bind the parent.
    limitAddressSpace(memoryMiB);
    memory::ReadOnce readOnce;
    auto lastSign = std::chrono::steady_clock::now();
    Limits limits;
    // Runs in the child during grading and shows the parent that work goes on. It holds `lastSign`
    // by reference, so `limits` must not outlive this function.
    limits.beforeLine = [fd, &lastSign] {
        auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - lastSign).count() >= kSignEvery) {
            lastSign = now;
            send(fd, json{{"alive", 1}});
        }
    };
    // Sent without the rate limit above, because the parent must know exactly which statement was
    // running if the child ends in it.
    limits.beforeEvaluatedLine = [fd](std::size_t line) { send(fd, json{{"line", line}}); };
    // 0 means no budget, and the deadline then stays unset.
    if (budgetLeft > 0) {
        limits.deadline = processSeconds() + budgetLeft;
    }
    Grader::Runs runs(plan, skip);
    for (std::size_t index : pending) {
        send(fd, json{{"begin", index}});
        const Exercise& exercise = grader.key().exercises[index];
        // `runs` is shared by the exercises, so its lines over time pile up. Comparing with the
        // state before this exercise reports only the new ones.
        std::set<std::size_t> before = grader.overTime(runs);
        ExerciseResult result;
        // A failure caught here costs one exercise and the child goes on with the next.
        // `std::bad_alloc` must come first: it is a `std::exception` too and would otherwise be
        // reported as Stopped.
        try {
            result = grader.grade(index, runs, limits);
        } catch (const std::bad_alloc&) {
            result = resultOf(exercise, AnswerVerdict::OverMemory,
                              std::string(m::kIt) + std::string(m::kOverMemory));
        } catch (const std::exception&) {
            result = resultOf(exercise, AnswerVerdict::Stopped, std::string(m::kGradingFailed));
        }
        for (std::size_t line : grader.overTime(runs)) {
            if (before.count(line) == 0) {
                send(fd, json{{"over_time", line}});
            }
        }
        // The output goes as binary because CBOR text is defined as UTF-8, while binary carries
        // arbitrary bytes.
        send(fd, json{{"result",
                       {{"verdict", static_cast<int>(result.verdict)},
                        {"output", json::binary_t(std::vector<std::uint8_t>(
                                       result.output.begin(), result.output.end()))}}}});
    }
    ::_exit(0);
}

// The longest limit counts, whether from the options or an exercise of the key. With 5 seconds the
// child may be silent for 3 * 5 + 10 = 25 seconds.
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
    // As wait4 gives it; cutShort takes the signal or exit status out of it.
    int status = 0;
    double seconds = 0;  // the processor time the child took
};

// A record the child sent, or nothing for one that is not well made.
void hear(const json& record, const Grader& grader, Heard& heard) {
    // A new record shows that the child got past the statement it announced last. A sign of life
    // has no other effect here.
    heard.running.reset();
    auto index = [&record](const char* key) -> std::optional<std::size_t> {
        auto found = record.find(key);
        if (found == record.end() || !found->is_number_unsigned()) {
            return std::nullopt;
        }
        return found->get<std::size_t>();
    };
    const std::vector<Exercise>& exercises = grader.key().exercises;
    if (auto line = index("line")) {
        heard.running = *line;
    } else if (auto begun = index("begin"); begun && *begun < exercises.size()) {
        // The index was checked against the key first, since the result branch below uses it to
        // look up the exercise.
        heard.grading = *begun;
    } else if (auto over = index("over_time")) {
        heard.overTime.insert(*over);
    } else if (auto found = record.find("result"); found != record.end() && heard.grading) {
        const json& result = *found;
        auto verdict = result.find("verdict");
        auto output = result.find("output");
        if (!result.is_object() || verdict == result.end() || !verdict->is_number_integer() ||
            output == result.end() || !output->is_binary()) {
            return;
        }
        int v = verdict->get<int>();
        // Checked before the cast to the enum. Stopped is taken as the highest value: a verdict
        // added after it would be dropped here.
        if (v < 0 || v > static_cast<int>(AnswerVerdict::Stopped)) {
            return;
        }
        const json::binary_t& bytes = output->get_binary();
        heard.results.emplace_back(
            *heard.grading, resultOf(exercises[*heard.grading], static_cast<AnswerVerdict>(v),
                                     std::string(bytes.begin(), bytes.end())));
        // From here until the next "begin" no exercise counts as unfinished, so an end of the
        // child is not blamed on this one.
        heard.grading.reset();
    }
}

// Collects the child's records until it ends, falls silent or breaks the format. It also closes
// `fd` and waits for the child, so the caller must do neither.
Heard listen(pid_t child, int fd, double quietSeconds, const Grader& grader) {
    Heard heard;
    std::string pending;
    char buffer[1 << 16];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // The timeout is for one silence, not the whole run: each arrival of data starts it anew.
        // poll takes milliseconds, so 25 seconds become 25000.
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
        // 0 is the end of the stream: no process holds the writing end open any more.
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        // A read can bring several records or part of one. `at` marks what has been used up; an
        // incomplete rest stays in `pending` for the next read.
        std::size_t at = 0;
        bool broken = false;
        while (pending.size() - at >= 4) {
            std::uint32_t size = 0;
            // Goes from the highest byte down, undoing send(): 2C 01 00 00 gives 0x12C, which is
            // 300.
            for (int i = 3; i >= 0; --i) {
                size = (size << 8) |
                       static_cast<unsigned char>(pending[at + static_cast<std::size_t>(i)]);
            }
            if (size > kMostRecord) {
                broken = true;
                break;
            }
            if (pending.size() - at - 4 < size) {
                break;
            }
            // The last argument turns exceptions off: malformed CBOR gives a discarded value,
            // which is no object and is passed over.
            json record = json::from_cbor(
                pending.begin() + static_cast<std::ptrdiff_t>(at + 4),
                pending.begin() + static_cast<std::ptrdiff_t>(at + 4 + size), true, false);
            at += 4 + size;
            if (record.is_object()) {
                hear(record, grader, heard);
            }
        }
        pending.erase(0, at);
        if (broken) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(fd);
    // Waiting also removes the ended child from the process table. wait4 reports this child's own
    // usage, and user plus system time is what gradeApart charges to the budget.
    rusage usage{};
    while (::wait4(child, &heard.status, 0, &usage) < 0 && errno == EINTR) {
    }
    heard.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return heard;
}

// The verdict of an exercise whose grading process ended before it could
// say: over the time limit when it fell silent, stopped when it died.
ExerciseResult cutShort(const Exercise& exercise, const Heard& heard) {
    if (heard.silenced) {
        return resultOf(exercise, AnswerVerdict::OverTime, std::string(m::kSilenced));
    }
    return resultOf(exercise, AnswerVerdict::Stopped,
                    WIFSIGNALED(heard.status)
                        ? msg::fill(m::kStoppedBySignal, WTERMSIG(heard.status))
                        : msg::fill(m::kStoppedWithStatus, WEXITSTATUS(heard.status)));
}

}  // namespace

// Sets the soft and the hard limit alike, so an ordinary process cannot raise it again. 512 gives
// 536870912 bytes; 0 or less sets no limit. With AddressSanitizer nothing is limited, as it
// reserves a huge address range itself.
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

// Works in rounds: each starts one child for all exercises still without a result. A round adds a
// result or a new line to `skip`, so the loop comes to an end.
GradedSubmission gradeApart(const Grader& grader, const Submission& submission, double memoryMiB) {
    const std::vector<Exercise>& exercises = grader.key().exercises;
    GradedSubmission graded;
    Plan plan = grader.plan(submission);
    graded.notes = grader.planNotes(plan);
    std::vector<std::optional<ExerciseResult>> results(exercises.size());
    std::map<std::size_t, Failure> skip;
    double quiet = quietLimit(grader, grader.options());
    double budget = grader.budgets().submission;
    double spent = 0;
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
        if (budget > 0 && spent >= budget) {
            for (std::size_t index : pending) {
                results[index] = grader.overBudget(index);
            }
            break;
        }
        // fork copies unwritten output as well; flushing first leaves none in the child to be
        // written twice.
        out().flush();
        int fds[2];
        pid_t child = -1;
        // Taken before the fork, so that the child can tell whether its parent is still the same.
        pid_t parent = ::getpid();
        if (::pipe(fds) == 0) {
            child = ::fork();
            if (child < 0) {
                ::close(fds[0]);
                ::close(fds[1]);
            }
        }
        if (child < 0) {
            // No process to grade in: grade here, without the isolation.
            Limits limits;
            if (budget > 0) {
                limits.deadline = processSeconds() + budget - spent;
            }
            Grader::Runs runs(plan, skip);
            for (std::size_t index : pending) {
                try {
                    results[index] = grader.grade(index, runs, limits);
                } catch (const std::bad_alloc&) {
                    results[index] = resultOf(exercises[index], AnswerVerdict::OverMemory,
                                              std::string(m::kIt) + std::string(m::kOverMemory));
                }
            }
            break;
        }
        if (child == 0) {
            ::close(fds[0]);
            // Does not return. The budget was checked above, so what is left is more than 0 here,
            // and 0 can stand for no budget.
            gradeInChild(fds[1], parent, grader, plan, pending, skip,
                         budget > 0 ? budget - spent : 0, memoryMiB);
        }
        ::close(fds[1]);
        // The parent's writing end had to be closed first; while it was open, read would never
        // report the end of the stream.
        Heard heard = listen(child, fds[0], quiet, grader);
        spent += heard.seconds;
        // Results that arrived before the child ended are kept, so those exercises are not graded
        // again.
        for (auto& [index, result] : heard.results) {
            results[index] = std::move(result);
        }
        for (std::size_t line : heard.overTime) {
            skip.emplace(line, Failure::TimeLimit);
        }
        if (heard.running &&
            skip.emplace(*heard.running, heard.silenced ? Failure::TimeLimit : Failure::Stopped)
                .second) {
            // A statement stopped the process: the next one passes over it,
            // and the answers that read what it stores go over the limit.
            continue;
        }
        // A child that ended before beginning an exercise is charged to the first pending one;
        // otherwise the same round could repeat forever.
        std::size_t stuck = heard.grading ? *heard.grading : pending.front();
        if (!results[stuck] && (heard.grading || heard.results.empty())) {
            results[stuck] = cutShort(exercises[stuck], heard);
        }
    }
    // The loop above ends only once each slot is filled, so each optional has a value. The results
    // keep the order of the key.
    for (std::optional<ExerciseResult>& result : results) {
        graded.results.push_back(std::move(*result));
    }
    return graded;
}
