// Coverage-guided fuzzing of the command language.
//
// Each input is split into lines, and every line goes through `parse` on a
// fresh engine holding the start-up sample catalogue, as if typed at a
// terminal: fatal errors abandon their line (ErrorPolicy::AbandonLine) instead
// of ending the process, and EXIT ends the input. Everything printed is
// captured in memory. After every line the harness checks:
//   - every relation's attributes hold equal numbers of cells, and each
//     attribute's own count agrees with its cells;
//   - the command log holds exactly the lines handed to `parse`, in order,
//     less those abandoned by a fatal error (a refused statement keeps its
//     line); an abandoned line has printed one of the fatal messages;
//   - nothing reached file descriptors 1 or 2 (the program prints only
//     through out(), which is captured here);
//   - no file descriptor was left open;
//   - in the course algebra (an input whose first line is `.algebra course ;`
//     runs in it from the start), every relation holds each tuple once.
// Most inputs also run short of memory once: one allocation made while a
// line is parsed, chosen from the input's bytes, throws std::bad_alloc
// (tests/support/failing_new.h). When the line it hits prints the memory
// message, it must leave the command log and leave every relation exactly
// as it was (unless it is an OPEN, whose replayed lines before the failure
// keep their effects); the checks above hold either way, and the input goes
// on.
// A failed check aborts, which libFuzzer reports as a crash with its input.
//
// SAVE and OPEN work in a private temporary folder, which is emptied before
// every input; a '/' in a line is read as '_' so that no name leaves it.
// The cost of one input is bounded: kMaxLines lines of at most kMaxLineBytes
// bytes, and the engine's test work limits (DBEngine::setTestWorkLimits) for products,
// unions, projections, insertions and replayed scripts. An input that reaches
// a limit simply ends there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "fuzz_support.h"
#include "shell/line_runner.h"
#include "shell/sample_catalogue.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"
#include "support/failing_new.h"

namespace {

using fuzzsupport::fail;

constexpr std::size_t kMaxLines = 256;
constexpr std::size_t kMaxLineBytes = 4096;
constexpr DBEngine::TestWorkLimits kLimits{.tuples = 256, .attributes = 32, .loggedLines = 1000};

struct Harness {
    std::filesystem::path base;  // holds the probes and the working folder
    std::filesystem::path work;  // the working directory of every input
    int probeOut = -1;           // files now behind descriptors 1 and 2
    int probeErr = -1;
    bool started = false;
    std::string output;
};

Harness* harness = nullptr;
bool probing = true;

int lowestFreeFd() {
    int fd = ::dup(0);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd;
}

void checkRelations(const DBEngine& engine) {
    for (const Relation& r : engine.getRelations()) {
        const auto& attributes = r.attributeList();
        if (static_cast<std::size_t>(r.getSize()) != attributes.size()) {
            fail("attribute count differs from the attribute list", r.nameRef());
        }
        for (const Attribute& a : attributes) {
            if (static_cast<std::size_t>(a.getSize()) != a.cellCount()) {
                fail("attribute count of cells differs from its cells", a.nameRef());
            }
            if (a.cellCount() != r.tupleCount()) {
                fail("attributes of a relation hold different numbers of cells", r.nameRef());
            }
        }
    }
}

void checkSets(const DBEngine& engine) {
    if (!engine.courseAlgebra()) {
        return;
    }
    for (const Relation& r : engine.getRelations()) {
        std::vector<std::string> tuples;
        for (std::size_t i = 0; i < r.tupleCount(); ++i) {
            std::string tuple;
            for (const Attribute& a : r.attributeList()) {
                tuple += std::to_string(a.cell(i).size()) + ':';
                tuple.append(a.cell(i));
            }
            tuples.push_back(std::move(tuple));
        }
        std::sort(tuples.begin(), tuples.end());
        if (std::adjacent_find(tuples.begin(), tuples.end()) != tuples.end()) {
            fail("a relation of the course algebra holds a tuple twice", r.nameRef());
        }
    }
}

void checkLog(const DBEngine& engine, const std::vector<std::string>& expected,
              std::size_t exactUpTo) {
    const CommandLog& log = engine.commandLog();
    if (log.size() < exactUpTo || exactUpTo > expected.size()) {
        fail("command log is shorter than the lines handed to parse");
    }
    for (std::size_t i = 0; i < exactUpTo; ++i) {
        if (log[i] != expected[i]) {
            fail("command log differs from the lines handed to parse", log[i]);
        }
    }
}

bool printedFatal(std::string_view output) {
    for (std::string_view m : msg::kFatalMessages) {
        if (output.find(m) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Every relation, its attributes and cells, for comparing whole catalogues.
std::string describe(const DBEngine& engine) {
    std::string text;
    for (const Relation& r : engine.getRelations()) {
        text += r.nameRef();
        text += '\0';
        for (const Attribute& a : r.attributeList()) {
            text += a.nameRef() + '\1' + a.typeRef() + (a.isKey() ? "\1k" : "\1") + '\1';
            for (std::size_t i = 0; i < a.cellCount(); ++i) {
                text.append(a.cell(i));
                text += '\2';
            }
        }
        text += '\3';
    }
    return text;
}

// The allocation to fail, counted over the parse calls of one input, from
// the input's bytes; -1 (none) for one input in four.
long failurePoint(std::string_view input) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : input) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash % 4 == 0 ? -1 : static_cast<long>((hash >> 8) % 4096);
}

bool isOpenLine(std::string_view line) {
    return firstToken(line) == "OPEN";
}

void checkQuiet() {
    if (harness->probeOut < 0) {
        return;
    }
    struct stat st {};
    if ((::fstat(harness->probeOut, &st) == 0 && st.st_size != 0) ||
        (::fstat(harness->probeErr, &st) == 0 && st.st_size != 0)) {
        fail("something was written to standard output or standard error directly");
    }
}

void emptyWorkFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(harness->work, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

void runInput(std::string_view input) {
    // A person at a terminal: fatal lines are abandoned, and the run goes on.
    DBEngine engine(RunSettings{ErrorPolicy::AbandonLine, nullptr, false});
    engine.setTestWorkLimits(kLimits);
    std::string& output = harness->output;
    loadSampleCatalogue(engine);
    if (input.starts_with(grammar::course::kCourseScriptLine)) {
        engine.setAlgebra(Algebra::Course);
    }
    out().flush();
    output.clear();

    // The lines handed to parse that the log must hold, in order.
    std::vector<std::string> expected;
    long allocationsLeft = failurePoint(input);
    std::size_t lines = 0;
    while (!input.empty() && lines < kMaxLines) {
        std::size_t feed = input.find('\n');
        std::string line(input.substr(0, feed));
        input.remove_prefix(feed == std::string_view::npos ? input.size() : feed + 1);
        ++lines;
        if (line.size() > kMaxLineBytes) {
            line.resize(kMaxLineBytes);
        }
        for (char& c : line) {
            if (c == '/') {
                c = '_';
            }
        }

        std::size_t before = engine.commandLog().size();
        std::string catalogue = allocationsLeft >= 0 ? describe(engine) : std::string();
        bool ended = false;
        bool outOfMemory = false;
        try {
            failing_new::Armed armed(allocationsLeft);
            try {
                parse(line, engine);
            } catch (...) {
                outOfMemory = failing_new::failed();
                throw;
            }
            outOfMemory = failing_new::failed();
            allocationsLeft = outOfMemory ? -1 : allocationsLeft - failing_new::count();
        } catch (const SessionEnd&) {
            ended = true;  // EXIT: the line stays in the log
        } catch (const WorkLimitReached&) {
            checkRelations(engine);
            return;
        }
        out().flush();
        // A failed allocation that the statement could do without (it
        // printed no memory message) is only held to the usual checks.
        bool memoryMessage = outOfMemory && output.find(msg::kOutOfMemory) != std::string::npos;
        if (memoryMessage) {
            if (!isOpenLine(line) && describe(engine) != catalogue) {
                fail("a statement that ran out of memory changed the catalogue", line);
            }
            if (!isOpenLine(line) && engine.commandLog().size() != before) {
                fail("a statement that ran out of memory stayed in the command log", line);
            }
        }

        std::size_t after = engine.commandLog().size();
        if (after == before) {
            if (!printedFatal(output) && !memoryMessage) {
                fail("a line left the command log without a fatal error", line);
            }
            checkLog(engine, expected, expected.size());
        } else {
            expected.push_back(line);
            checkLog(engine, expected, expected.size());
            if (after != before + 1) {
                // The lines an OPEN replayed follow it; they were handed to
                // parse by the replay and belong to the log from now on.
                if (!isOpenLine(line)) {
                    fail("a line that is no OPEN added several log entries", line);
                }
                for (std::size_t i = before + 1; i < after; ++i) {
                    expected.emplace_back(engine.commandLog()[i]);
                }
            }
        }
        if (engine.commandLog().size() != expected.size()) {
            fail("command log holds lines that were not handed to parse");
        }
        checkRelations(engine);
        checkSets(engine);
        checkQuiet();
        output.clear();
        if (ended) {
            break;
        }
    }
}

void setUp() {
    harness = new Harness;
    harness->base = fuzzsupport::scratch();
    harness->work = harness->base / "work";
    std::filesystem::create_directory(harness->work);
    out().captureInto(&harness->output);
}

// Called before the first input, once libFuzzer has moved its own output and
// the sanitizers' reports to a copy of standard error (-close_fd_mask=3):
// descriptors 1 and 2 become probe files that must stay empty.
void installProbes() {
    harness->probeOut =
        ::open((harness->base / "stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    harness->probeErr =
        ::open((harness->base / "stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (harness->probeOut < 0 || harness->probeErr < 0 || ::dup2(harness->probeOut, 1) < 0 ||
        ::dup2(harness->probeErr, 2) < 0) {
        fail("cannot set up the output probes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Keep the original standard error for the harness's own reports.
    static int report = ::dup(2);
    // Ask libFuzzer to move its output and the sanitizers' reports off
    // descriptors 1 and 2 (a caller that sets -close_fd_mask itself gets no
    // probes unless it asks for both, 3), and to write crash inputs to the
    // folder it was started in, since inputs run in the private folder.
    bool maskGiven = false;
    bool prefixGiven = false;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-close_fd_mask=", 15) == 0) {
            maskGiven = true;
            probing = std::strcmp((*argv)[i], "-close_fd_mask=3") == 0;
        }
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) {
            prefixGiven = true;
        }
    }
    static std::vector<char*> args(*argv, *argv + *argc);
    static char mask[] = "-close_fd_mask=3";
    static std::string prefix =
        "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    if (!maskGiven) {
        args.push_back(mask);
    }
    if (!prefixGiven) {
        args.push_back(prefix.data());
    }
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    setUp();
    fuzzsupport::reportTo(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!harness->started) {
        harness->started = true;
        if (probing) {
            installProbes();
        }
    }
    int firstFreeFd = lowestFreeFd();
    // Inputs run in the private folder; libFuzzer's own paths are relative
    // to the folder it was started in.
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(harness->work.c_str()) != 0) {
        fail("cannot enter the working folder");
    }
    emptyWorkFolder();
    runInput(std::string_view(reinterpret_cast<const char*>(data), size));
    out().flush();
    harness->output.clear();
    if (::fchdir(home) != 0) {
        fail("cannot return to the starting folder");
    }
    ::close(home);
    if (lowestFreeFd() != firstFreeFd) {
        fail("a file descriptor was left open");
    }
    return 0;
}
