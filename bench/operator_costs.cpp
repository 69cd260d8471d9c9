// What each operator costs the process, split as the system accounts it:
// time in the program (user), time in the kernel on its behalf (system),
// and the minor page faults it takes (fresh pages the kernel zeroes).
//
//   dbms_operator_costs FOLDER [LINE ...]
//
// In FOLDER (db.txt as written by generate.py), the lines run as the shell
// runs them (runLine): "OPEN db ;" once, then for each LINE, a query that
// stores its result as t, rounds of repetitions of LINE each followed by
// "CLOSE t ;", so that every result is dropped again as a session drops it.
// A round lasts at least 40 repetitions and a quarter of a second, and of
// five rounds the one with the least processor time is kept. Output is
// discarded. Prints one JSON object: for each LINE, per repetition, the
// elapsed, user and system milliseconds and the minor faults, and the tuples
// of the result.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/json_quote.h"
#include "engine/db_engine.h"
#include "shell/line_runner.h"
#include "store/output.h"

namespace {

struct Usage {
    double wall = 0;
    double user = 0;
    double system = 0;
    double faults = 0;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

Usage now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    Usage n;
    n.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    n.user = seconds(u.ru_utime);
    n.system = seconds(u.ru_stime);
    n.faults = static_cast<double>(u.ru_minflt);
    return n;
}

bool ran(const std::string& line, DBEngine& engine) {
    LineOutcome outcome = runLine(line, engine);
    if (outcome.end != LineEnd::Ran) {
        out().discard(false);
        std::fprintf(stderr, "dbms_operator_costs: %s did not run: %s\n", line.c_str(),
                     outcome.message.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: dbms_operator_costs FOLDER [LINE ...]\n");
        return 2;
    }
    out().discard(true);
    DBEngine engine;
    if (!ran("OPEN db ;", engine)) {
        return 1;
    }
    constexpr int kRounds = 5;
    constexpr int kLeastRepeats = 40;
    constexpr double kLeastSeconds = 0.25;
    std::string report = "{";
    for (int i = 2; i < argc; ++i) {
        const std::string line = argv[i];
        Usage best;
        double bestCpu = -1;
        std::size_t tuples = 0;
        for (int round = 0; round < kRounds; ++round) {
            Usage start = now();
            int repeats = 0;
            Usage end = start;
            while (repeats < kLeastRepeats || end.wall - start.wall < kLeastSeconds) {
                if (!ran(line, engine)) {
                    return 1;
                }
                const Relation* result = engine.findRelation("t");
                tuples = result != nullptr ? result->tupleCount() : 0;
                if (!ran("CLOSE t ;", engine)) {
                    return 1;
                }
                ++repeats;
                end = now();
            }
            Usage per;
            per.wall = (end.wall - start.wall) / repeats;
            per.user = (end.user - start.user) / repeats;
            per.system = (end.system - start.system) / repeats;
            per.faults = (end.faults - start.faults) / repeats;
            if (bestCpu < 0 || per.user + per.system < bestCpu) {
                bestCpu = per.user + per.system;
                best = per;
            }
        }
        char entry[512];
        std::snprintf(entry, sizeof entry,
                      "%s%s: {\"ms\": %.4f, \"user_ms\": %.4f, \"system_ms\": %.4f, "
                      "\"minor_faults\": %.1f, \"tuples\": %zu}",
                      i > 2 ? ", " : "", quoted(line).c_str(), best.wall * 1e3, best.user * 1e3,
                      best.system * 1e3, best.faults, tuples);
        report += entry;
    }
    out().discard(false);
    std::printf("%s}\n", report.c_str());
    return 0;
}
