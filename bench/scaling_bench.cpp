// How the catalogue and the renaming operators grow with their input: the
// time of CLOSE against the number of relations, and of project and rename
// against the number of attributes. Each should be linear; the benchmark
// library fits the complexity and prints it after each family (BigO, RMS).
//
//   dbms_scaling_bench [benchmark flags]
//
// Every statement goes through `parse`, as a typed line would; output goes to
// a null sink.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/line_runner.h"
#include "store/output.h"

namespace {

// N relations created, then every fifth of them closed (100,000 CREATEs and
// 20,000 CLOSEs at the largest size); the time is that of the CLOSEs.
void closeAmongMany(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* engine = new DBEngine;
        for (std::size_t i = 0; i < n; ++i) {
            parse("CREATE TABLE r" + std::to_string(i) + " ( a INTEGER ) ;", *engine);
        }
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; i += 5) {
            parse("CLOSE r" + std::to_string(i) + " ;", *engine);
        }
        state.PauseTiming();
        delete engine;
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// A relation of N attributes a0 ... aN-1 with one tuple, and the list of its
// names as a project or rename list writes them.
std::string wideRelation(DBEngine& engine, std::size_t n, std::string& names) {
    std::string create = "CREATE TABLE w (";
    std::string values = "INSERT INTO w VALUES FROM (";
    names.clear();
    for (std::size_t i = 0; i < n; ++i) {
        std::string name = "a" + std::to_string(i);
        create += " " + name + " INTEGER";
        values += " " + std::to_string(i);
        names += (i == 0 ? " " : " , ") + name;
    }
    parse(create + " ) ;", engine);
    parse(values + " ) ;", engine);
    return names;
}

void wideStatement(benchmark::State& state, std::string_view form) {
    const auto n = static_cast<std::size_t>(state.range(0));
    DBEngine engine;
    std::string names;
    wideRelation(engine, n, names);
    // rename gets the names in reverse order, so that every new name is an
    // old name at another position.
    if (form == "rename") {
        names.clear();
        for (std::size_t i = n; i-- > 0;) {
            names += (i + 1 == n ? " a" : " , a") + std::to_string(i);
        }
    }
    std::string line = "t <- " + std::string(form) + " (" + names + " ) w ;";
    for (auto _ : state) {
        parse(line, engine);
        state.PauseTiming();
        engine.deleteRelation("t");
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    out().discard(true);
    benchmark::RegisterBenchmark("close_among_relations", closeAmongMany)
        ->RangeMultiplier(2)
        ->Range(12500, 100000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
    for (const char* form : {"project", "rename"}) {
        benchmark::RegisterBenchmark((std::string(form) + "_attributes").c_str(),
                                     [form](benchmark::State& s) { wideStatement(s, form); })
            ->RangeMultiplier(2)
            ->Range(6250, 50000)
            ->Unit(benchmark::kMillisecond)
            ->Complexity(benchmark::oN);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    out().discard(false);
    return 0;
}
