// The operators of the command language against the same operations in an
// in-memory sqlite database, on identical data, in one process.
//
//   dbms_operators_bench --data=DIR [benchmark flags]
//
// DIR holds db.txt and db.sql as written by generate.py. Our side is loaded
// through the shell's own path (every script line through `parse`), theirs by
// executing the SQL. Each operation stores its result, as a query does in our
// catalogue and CREATE TABLE ... AS SELECT does in theirs; removing the result
// again is not timed on either side. Our output goes to a null sink.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "language/commands.h"
#include "language/expression.h"
#include "language/token_list.h"
#include "shell/line_runner.h"
#include "store/output.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DBEngine* ours = nullptr;
DBEngine* course = nullptr;  // the course algebra's relations, in that algebra
sqlite3* theirs = nullptr;
std::size_t tupleCount = 0;

void replayInto(const std::string& script, DBEngine& engine) {
    std::string_view rest = script;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        parse(line, engine);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
}

void loadOurs(const std::string& script) {
    ours = new DBEngine;
    replayInto(script, *ours);
    tupleCount = ours->findRelation("a")->tupleCount();
}

// Loaded in the language's own algebra, then switched: the relations are
// sets already, and the switch finds them so once, untimed.
void loadCourse(const std::string& script) {
    course = new DBEngine;
    replayInto(script, *course);
    course->setAlgebra(Algebra::Course);
}

void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(theirs, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error != nullptr ? error : "?");
        std::exit(2);
    }
}

void loadTheirs(const std::string& sql) {
    if (sqlite3_open(":memory:", &theirs) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open an in-memory database\n");
        std::exit(2);
    }
    exec(sql.c_str());
}

// Runs a query of ours, "t <- ... ;", and removes its result untimed.
void runOurs(benchmark::State& state, const std::string& line, DBEngine& engine) {
    std::size_t resultTuples = 0;
    for (auto _ : state) {
        query(TokenList(line), engine);
        state.PauseTiming();
        resultTuples = engine.findRelation("t")->tupleCount();
        engine.deleteRelation("t");
        state.ResumeTiming();
    }
    state.counters["tuples"] = static_cast<double>(resultTuples);
}

// CREATE TABLE t AS `select`, and DROP TABLE t untimed.
void runTheirs(benchmark::State& state, const std::string& select) {
    std::string create = "CREATE TABLE t AS " + select;
    for (auto _ : state) {
        exec(create.c_str());
        state.PauseTiming();
        exec("DROP TABLE t");
        state.ResumeTiming();
    }
}

void showOurs(benchmark::State& state) {
    for (auto _ : state) {
        showCMD(TokenList("a ;"), *ours);
        out().flush();
    }
}

void showTheirs(benchmark::State& state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(theirs, "SELECT * FROM a", -1, &statement, nullptr);
    for (auto _ : state) {
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                benchmark::DoNotOptimize(text);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
            }
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(statement);
}

struct Pair {
    const char* name;
    std::string oursLine;
    std::string theirsSelect;
};

void registerPairs(const std::vector<Pair>& pairs, DBEngine& engine) {
    for (const Pair& p : pairs) {
        benchmark::RegisterBenchmark(
            (std::string("ours/") + p.name).c_str(),
            [line = p.oursLine, &engine](benchmark::State& s) { runOurs(s, line, engine); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("sqlite/") + p.name).c_str(),
            [select = p.theirsSelect](benchmark::State& s) { runTheirs(s, select); })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--data=")) {
            dir = std::string(arg.substr(7));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: %s --data=DIR [benchmark flags]\n", argv[0]);
        return 2;
    }
    out().discard(true);
    loadOurs(readFile(dir + "/db.txt"));
    loadCourse(readFile(dir + "/course.txt"));
    out().flush();
    loadTheirs(readFile(dir + "/db.sql"));
    exec(readFile(dir + "/course.sql").c_str());

    std::string half = std::to_string(tupleCount / 2);
    std::vector<Pair> pairs = {
        {"union", "t <- a + b ;", "SELECT * FROM a UNION SELECT * FROM b"},
        {"difference", "t <- a - b ;", "SELECT * FROM a EXCEPT SELECT * FROM b"},
        {"select_integer", "t <- select ( id >= \"" + half + "\" ) a ;",
         "SELECT * FROM a WHERE id >= " + half},
        {"select_text", "t <- select ( city == \"city7\" ) a ;",
         "SELECT * FROM a WHERE city = 'city7'"},
        {"project", "t <- project ( id , city ) a ;", "SELECT id, city FROM a"},
        {"product", "t <- x * y ;", "SELECT * FROM x CROSS JOIN y"},
    };
    registerPairs(pairs, *ours);
    // The course algebra: sqlite's side is the SQL `.sql` prints for ours,
    // without its DISTINCT (a join on a key repeats no tuple).
    registerPairs(
        {
            {"join", "t <- p join q ;", "SELECT * FROM p NATURAL JOIN q"},
            {"theta_join", "t <- p join ( p.id == q.id ) q ;",
             "SELECT * FROM p JOIN q ON p.id = q.id"},
            {"intersection", "t <- i1 & i2 ;", "SELECT * FROM i1 INTERSECT SELECT * FROM i2"},
            {"set_difference", "t <- i1 - i2 ;", "SELECT * FROM i1 EXCEPT SELECT * FROM i2"},
            // Division by counting: the NOT EXISTS of our SQL takes sqlite
            // quadratic time without an index on e (minutes at 100,000).
            {"division", "t <- e / c ;",
             "SELECT sid FROM e WHERE cid IN (SELECT cid FROM c) GROUP BY sid "
             "HAVING COUNT(DISTINCT cid) = (SELECT COUNT(*) FROM c)"},
        },
        *course);
    benchmark::RegisterBenchmark("ours/show", showOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sqlite/show", showTheirs)->Unit(benchmark::kMillisecond);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    out().discard(false);
    sqlite3_close(theirs);
    return 0;
}
