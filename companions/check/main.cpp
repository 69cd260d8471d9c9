// dbms-check: is a query right? Compares two queries and shows a small
// database on which they differ, or grades a class against a key.
//
//   dbms-check [OPTIONS] QUERY REFERENCE
//   dbms-check grade [OPTIONS] KEY SUBMISSION...
//
// Every statement runs through the line runner in an engine of this
// program's own, exactly as the shell would run it (compare.h, grade.h).
//
// Exit status of a comparison: 0 the same result, 1 different, 2 on a usage
// error or when a query could not be evaluated. Of grading: 0 when every
// submission was graded, 1 when one could not be read, 2 on a usage error
// or a key that cannot be used.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "companions/check/compare.h"
#include "companions/check/grade.h"
#include "companions/check/messages.h"
#include "companions/check/sandbox.h"
#include "companions/options.h"
#include "language/algebra_command.h"
#include "store/grammar.h"
#include "store/memory_budget.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/version.h"

namespace m = msg::check;

namespace {

constexpr int kUsageError = 2;

struct Shared {
    double seconds = 2;
    double memory = 2048;
    double shrink = 10;
    std::size_t search = 0;
    std::uint64_t seed = 1;
    std::string algebra;
};

void addShared(CLI::App& app, Shared& shared) {
    app.add_option("--search", shared.search, std::string(m::kSearchOption))
        ->option_text("N")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", shared.seed, std::string(m::kSeedOption))->option_text("N");
    app.add_option("--time-limit", shared.seconds, std::string(m::kTimeLimitOption))
        ->option_text("SECONDS")
        ->check(CLI::PositiveNumber);
    app.add_option("--memory-limit", shared.memory, std::string(m::kMemoryLimitOption))
        ->option_text("MIB")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--shrink-limit", shared.shrink, std::string(m::kShrinkLimitOption))
        ->option_text("SECONDS")
        ->check(CLI::PositiveNumber);
    app.add_option("--algebra", shared.algebra, std::string(m::kAlgebraOption))
        ->option_text("course|spec")
        ->check(CLI::IsMember(
            {std::string(grammar::course::kCourseWord), std::string(grammar::course::kOwnWord)}));
}

// A comparison's report is its result: when standard output fails, the run
// ends, said in this program's words (a closed pipe needs none).
void onBrokenOutput() {
    if (out().failure() != EPIPE) {
        complain(msg::fill(m::kCannotWriteOutput, std::strerror(out().failure())));
    }
    std::_Exit(1);
}

CheckOptions optionsOf(const Shared& shared, bool asSets) {
    CheckOptions options;
    options.asSets = asSets;
    options.search = shared.search;
    options.seed = shared.seed;
    options.limits.seconds = shared.seconds;
    options.shrinkSeconds = shared.shrink;
    if (!shared.algebra.empty()) {
        options.limits.algebra = algebraWord(shared.algebra);
    }
    return options;
}

int run(int argc, char** argv) {
    CLI::App app{std::string(m::kDescription), "dbms-check"};
    const std::string version = msg::fill(m::kProgramVersion, kDbmsVersion);
    startCompanion(app, version);
    // A failed standard output is told in this program's words (grading
    // turns the ending off: there the results file is the result).
    out().reportFailures(false);
    out().setBrokenHandler(onBrokenOutput);
    Shared shared;
    addShared(app, shared);
    CompareRequest compare;
    bool asSets = false;
    app.add_option("--db", compare.script, std::string(m::kDbOption))->option_text("SCRIPT");
    app.add_flag("--set", asSets, std::string(m::kSetOption));
    app.add_option("--save", compare.save, std::string(m::kSaveOption))->option_text("NAME");
    app.add_option("QUERY", compare.query, std::string(m::kQueryOption));
    app.add_option("REFERENCE", compare.reference, std::string(m::kReferenceOption));

    CLI::App* grade = app.add_subcommand("grade", std::string(m::kGradeDescription));
    Shared gradeShared;
    addShared(*grade, gradeShared);
    GradeRequest grading;
    grade->add_option("KEY", grading.key, std::string(m::kKeyOption))->required();
    grade->add_option("SUBMISSION", grading.submissions, std::string(m::kSubmissionsOption))
        ->required();
    grade->add_option("--json", grading.json, std::string(m::kJsonOption))->option_text("FILE");
    grade->add_flag("--feedback", grading.feedback, std::string(m::kFeedbackOption));
    grade->add_option("--answer-limit", grading.budgets.answer, std::string(m::kAnswerLimitOption))
        ->option_text("SECONDS")
        ->check(CLI::NonNegativeNumber);
    grade
        ->add_option("--submission-limit", grading.budgets.submission,
                     std::string(m::kSubmissionLimitOption))
        ->option_text("SECONDS")
        ->check(CLI::NonNegativeNumber);

    auto bothQueries = [&] {
        if (!grade->parsed() && (app.count("QUERY") == 0 || app.count("REFERENCE") == 0)) {
            throw CLI::ValidationError(std::string(m::kTwoQueries));
        }
    };
    if (std::optional<int> ended =
            readOptions(app, argc, argv, version, m::kSeeHelp, complain, bothQueries)) {
        return *ended;
    }

    bool colour = ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
    if (grade->parsed()) {
        grading.options = optionsOf(gradeShared, false);
        grading.memoryMiB = gradeShared.memory;
        grading.colour = colour;
        return gradeClass(grading);
    }
    if (!compare.script.empty() && !usableScript(compare.script)) {
        return kUsageError;
    }
    if (!compare.save.empty() && !compare.script.empty() &&
        namesAnInput(compare.save + ".txt", {compare.script + ".txt"})) {
        complain(msg::fill(m::kSaveIsInput, compare.save + ".txt"));
        return kUsageError;
    }
    compare.options = optionsOf(shared, asSets);
    compare.colour = colour;
    compare.memoryMiB = shared.memory;
    limitAddressSpace(shared.memory);
    memory::ReadOnce readOnce;
    return compareQueries(compare);
}

}  // namespace

int main(int argc, char** argv) {
    // No input may end the program unreported: what escapes is said, as
    // memory running out is.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        complain(std::string(m::kOutOfMemoryHere));
    } catch (const std::exception& failure) {
        complain(failure.what());
    }
    out().flush();
    return kUsageError;
}
