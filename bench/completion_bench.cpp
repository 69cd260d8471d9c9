// Tab completion over a large catalogue: 10,000 relations of 50 attributes.
// Each benchmark is one Tab press in a given place of the line.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/db_engine.h"
#include "shell/completion.h"

namespace {

// The catalogue is filled on the first call and then shared by the benchmarks, which must leave it
// unchanged. completeAt calls this before its timed loop, so the filling is never measured.
DBEngine& bigCatalogue() {
    static DBEngine engine;
    static bool filled = false;
    if (!filled) {
        for (int r = 0; r < 10000; ++r) {
            std::vector<Attribute> attributes;
            for (int a = 0; a < 50; ++a) {
                attributes.emplace_back("attr" + std::to_string(r) + "_" + std::to_string(a),
                                        "INTEGER", false);
            }
            engine.createTable("rel" + std::to_string(r), std::move(attributes));
        }
        filled = true;
    }
    return engine;
}

void completeAt(benchmark::State& state, const std::string& marked) {
    DBEngine& engine = bigCatalogue();
    std::string line = marked;
    // The bar marks the cursor and must be present, since erase throws when find returns npos.
    // Once it is removed, its index is the cursor: "SHOW rel12|" becomes "SHOW rel12" with cursor
    // 10.
    std::size_t cursor = line.find('|');
    line.erase(cursor, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(complete(line, cursor, engine));
    }
}

void RelationName(benchmark::State& state) {
    completeAt(state, "SHOW rel12|");
}
void AttributeOfNamedRelation(benchmark::State& state) {
    completeAt(state, "x <- project ( attr| ) rel9999 ;");
}
void AttributeOfAnyRelation(benchmark::State& state) {
    // No relation is called "nothing", so the name after the list can't narrow the choice. Names
    // beginning with attr12 come from relations 12, 120 to 129 and 1200 to 1299: 111 * 50 = 5550.
    completeAt(state, "x <- project ( attr12| ) nothing ;");
}
void EveryAttribute(benchmark::State& state) {
    completeAt(state, "x <- project ( | ) nothing ;");
}

}  // namespace

BENCHMARK(RelationName)->Unit(benchmark::kMillisecond);
BENCHMARK(AttributeOfNamedRelation)->Unit(benchmark::kMillisecond);
BENCHMARK(AttributeOfAnyRelation)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryAttribute)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
