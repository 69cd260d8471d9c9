// The native side of the web page's benchmark (bench/web_bench.mjs): times
// lines as a person's terminal session runs them (a fatal line is abandoned;
// the line is watched and its notes follow it, as they do by default), its
// output captured, as the page's worker captures it.
//
//   dbms_line_times FOLDER REPEATS LINE [LINE ...]
//
// In FOLDER, for each LINE: a fresh session runs "OPEN db ;" untimed unless
// LINE is that OPEN itself, then LINE REPEATS times, each followed by an
// untimed "CLOSE r ;" (the operator lines store their result as r). Prints
// one JSON object: { LINE: [seconds, ...], ... }, to the nanosecond.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/json_quote.h"
#include "engine/db_engine.h"
#include "shell/line_runner.h"
#include "shell/sample_catalogue.h"
#include "shell/terminal/terminal_session.h"
#include "store/output.h"

int main(int argc, char** argv) {
    if (argc < 4 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: dbms_line_times FOLDER REPEATS LINE [LINE ...]\n");
        return 2;
    }
    int repeats = std::atoi(argv[2]);
    std::string printed;
    out().captureInto(&printed);
    std::string report = "{";
    for (int i = 3; i < argc; ++i) {
        const std::string line = argv[i];
        bool load = line == "OPEN db ;";
        std::vector<double> times;
        for (int r = 0; r < (load ? repeats : 1); ++r) {
            RunSettings settings;
            settings.errorPolicy = ErrorPolicy::AbandonLine;
            settings.atTerminal = true;
            DBEngine engine(settings);
            TerminalSession session(engine);
            loadSampleCatalogue(engine);
            if (!load) {
                runLine("OPEN db ;", engine);
            }
            for (int k = 0; k < (load ? 1 : repeats); ++k) {
                out().flush();
                printed.clear();
                auto start = std::chrono::steady_clock::now();
                session.runStatement(line);
                out().flush();
                std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                times.push_back(took.count());
                runLine("CLOSE r ;", engine);
            }
        }
        report += (i > 3 ? ", " : "") + quoted(line) + ": [";
        for (std::size_t t = 0; t < times.size(); ++t) {
            // To the nanosecond: the shortest lines take a microsecond or so.
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.9f", times[t]);
            report += (t > 0 ? ", " : "") + std::string(seconds);
        }
        report += "]";
    }
    out().captureInto(nullptr);
    std::printf("%s}\n", report.c_str());
    return 0;
}
