// Coverage-guided fuzzing of dbms-explain's session.
//
// An input is a list of lines, run one after the other in an explaining
// session over a small database (the sample relations and the fixture
// below), and, beside it, through the line runner on a shell engine of its
// own that holds the same database and reads the lines as a script.
// Each query's target is renamed to a name of its own first, so that
// afterwards exactly one relation of that name exists wherever the query
// stored its result. Properties:
//   - no line crashes the explainer (the sanitizers watch);
//   - when the shell stored a query's result, the explanation's root is a
//     finished node whose tuple count is the count of what the shell stored.
// A fatal line ends the explaining run, as it ends the shell's; the input
// ends there. What the shell prints is dropped; the explanation is read from
// what the session prints. A ':' in a line is read as '_', so that the
// root's line ("  LABEL: N tuples of (...)") reads one way only, and a '/'
// as '_', so that OPEN and SAVE stay inside the private folder. The engines'
// test work limits bound the cost of one input.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "fuzz_support.h"
#include "shell/explain/explain_session.h"
#include "shell/explain/messages.h"
#include "shell/line_runner.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "shell/tokenizer.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

using fuzzsupport::fail;

constexpr std::size_t kMaxLines = 64;
constexpr std::size_t kMaxLineBytes = 2048;
constexpr DBEngine::TestWorkLimits kLimits{.tuples = 256, .attributes = 32, .loggedLines = 400};

constexpr std::string_view kFixture =
    "CREATE TABLE Stock ( Item VARCHAR(10) , Count INTEGER ) PRIMARY KEY ( Item ) ;\n"
    "INSERT INTO Stock VALUES FROM ( \"tea\" , 3 ) ;\n"
    "INSERT INTO Stock VALUES FROM ( \"cake\" , 0 ) ;\n"
    "INSERT INTO Stock VALUES FROM ( \"jam\" , 7 ) ;\n"
    "CREATE TABLE Menu ( Item VARCHAR(10) , Price INTEGER ) PRIMARY KEY ( Item ) ;\n"
    "INSERT INTO Menu VALUES FROM ( \"tea\" , 2 ) ;\n"
    "INSERT INTO Menu VALUES FROM ( \"scone\" , 4 ) ;\n";

// The target of a query line (`name <- ...`), or nothing.
std::optional<std::string_view> queryTarget(std::string_view line) {
    std::vector<std::string_view> tokens = tokenize(line);
    if (tokens.size() < 3 || tokens[1] != "<-") {
        return std::nullopt;
    }
    return tokens[0];
}

// The tuple count at the root of an explanation (its second line), or
// nothing when the statement was refused, fatal, or stopped before its end.
std::optional<std::size_t> explainedRoot(std::string_view text) {
    std::size_t first = text.find('\n');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view root = text.substr(first + 1);
    root = root.substr(0, root.find('\n'));
    if (!root.starts_with("  ") || root.starts_with("   ") ||
        root.substr(2).starts_with(msg::explain::kFatal) ||
        root.substr(2).starts_with(msg::explain::kRefused)) {
        return std::nullopt;
    }
    std::size_t colon = root.find(": ");
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view count = root.substr(colon + 2);
    std::size_t digits = count.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos ||
        !count.substr(digits).starts_with(" tuple")) {
        return std::nullopt;
    }
    return std::stoull(std::string(count.substr(0, digits)));
}

void runInput(std::string_view input) {
    fuzzsupport::writeFile(fuzzsupport::scratch() / "fixture.txt", kFixture);
    std::string explained;
    out().captureInto(&explained);
    ExplainSession session(false);
    session.replay("fixture");
    session.engine().setTestWorkLimits(kLimits);
    // A shell reading the same lines from a script: a fatal line ends it.
    DBEngine shell(RunSettings{ErrorPolicy::EndRun, nullptr, false});
    {
        QuietOutput quiet;
        loadSampleCatalogue(shell);
        runLine("OPEN fixture ;", shell);
    }
    shell.setTestWorkLimits(kLimits);
    out().flush();
    explained.clear();

    for (std::size_t n = 0; n < kMaxLines && !input.empty(); ++n) {
        std::size_t feed = input.find('\n');
        std::string line(input.substr(0, std::min(feed, kMaxLineBytes)));
        input.remove_prefix(feed == std::string_view::npos ? input.size() : feed + 1);
        for (char& c : line) {
            c = c == ':' || c == '/' ? '_' : c;
        }
        std::string probe = "FuzzProbe" + std::to_string(n);
        if (std::optional<std::string_view> target = queryTarget(line)) {
            line.replace(static_cast<std::size_t>(target->data() - line.data()), target->size(),
                         probe);
        }
        bool goOn = session.explain(line);
        out().flush();
        LineOutcome outcome;
        {
            QuietOutput quiet;
            outcome = runLine(line, shell);
        }
        if (outcome.end == LineEnd::WorkLimit) {
            break;
        }
        const Relation* stored = shell.findRelation(probe);
        if (stored != nullptr && queryTarget(line)) {
            std::optional<std::size_t> root = explainedRoot(explained);
            std::string detail = line;
            detail += '\n';
            detail += explained;
            if (!root) {
                fail("a query the shell stored has no finished root in its explanation", detail);
            }
            if (*root != stored->tupleCount()) {
                detail += "shell: ";
                detail += std::to_string(stored->tupleCount());
                fail("the explained root count differs from what the shell stored", detail);
            }
        }
        explained.clear();
        if (!goOn || outcome.endsRun) {
            break;
        }
    }
    out().flush();
    out().captureInto(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::emptyScratch();
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(fuzzsupport::scratch().c_str()) != 0) {
        fail("cannot enter the scratch folder");
    }
    runInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (::fchdir(home) != 0) {
        fail("cannot return to the starting folder");
    }
    ::close(home);
    return 0;
}
