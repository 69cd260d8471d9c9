// DBEngine: catalogue lookups by name, the command log and script writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>

#include "engine/command_log.h"
#include "engine/db_engine.h"
#include "engine/script_file.h"
#include "output_capture.h"
#include "shell/line_runner.h"
#include "temp_folder.h"

namespace {

Relation single(const std::string& name, const std::string& column,
                std::vector<std::string> cells) {
    Attribute a(column, "VARCHAR", false);
    for (const std::string& c : cells) {
        a.addCell(c);
    }
    return Relation(name, {a});
}

TEST(Catalogue, DuplicateNames) {
    CapturedOutput captured;
    DBEngine engine;
    engine.createTable(single("T", "a", {"first"}));
    engine.createTable(single("T", "a", {"second"}));
    engine.createTable(single("U", "a", {}));
    EXPECT_EQ(engine.getTableFromName("T")[0].getValues(), std::vector<std::string>{"first"});
    engine.insertValues("T", std::vector<std::string>{"x"});
    EXPECT_EQ(captured.take(), "T 1\n1\nT 1\n1\n");
    engine.deleteRelation("T");
    ASSERT_EQ(engine.getRelations().size(), 1u);
    EXPECT_EQ(engine.getRelations()[0].getTableName(), "U");
    EXPECT_EQ(engine.getRelationCount(), 3);
    engine.deleteRelation("nothing");
    EXPECT_EQ(captured.take(), "");
}

// Removal keeps the catalogue in order of creation, whatever mix of names is
// created and removed: checked against a plain list after every step, long
// enough for removed slots to be reused and gaps to be closed many times.
TEST(Catalogue, RemovalKeepsOrderAndLookups) {
    CapturedOutput captured;
    DBEngine engine;
    std::vector<std::pair<std::string, int>> model;  // name, serial number of the relation
    const char* names[] = {"a", "b", "c", "d", "e"};
    unsigned state = 12345;
    auto random = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        std::string name = names[random(5)];
        if (random(3) != 0) {
            engine.createTable(single(name, "serial", {std::to_string(step)}));
            model.emplace_back(name, step);
        } else {
            engine.deleteRelation(name);
            std::erase_if(model, [&](const auto& entry) { return entry.first == name; });
        }
        std::vector<Relation> live = engine.getRelations();
        ASSERT_EQ(live.size(), model.size()) << "step " << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(live[i].getTableName(), model[i].first) << "step " << step;
            ASSERT_EQ(live[i][0][0], std::to_string(model[i].second)) << "step " << step;
        }
        for (const char* n : names) {
            auto oldest = std::find_if(model.begin(), model.end(),
                                       [&](const auto& entry) { return entry.first == n; });
            const Relation* found = engine.findRelation(n);
            ASSERT_EQ(found != nullptr, oldest != model.end()) << "step " << step;
            if (found != nullptr) {
                ASSERT_EQ((*found)[0][0], std::to_string(oldest->second)) << "step " << step;
            }
            auto count = std::count_if(model.begin(), model.end(),
                                       [&](const auto& entry) { return entry.first == n; });
            ASSERT_EQ(engine.relationsNamed(n).size(), static_cast<std::size_t>(count));
        }
        // A name that no relation has falls back on the oldest relation there is.
        if (!model.empty()) {
            ASSERT_EQ(engine.getTableFromName("zzz")[0][0], std::to_string(model.front().second))
                << "step " << step;
        }
    }
    captured.take();
}

// The engine remembers the name it found last; a new session forgets it
// with the catalogue, and so does every removal (above).
TEST(Catalogue, LookupsAfterANewSession) {
    CapturedOutput captured;
    DBEngine engine;
    engine.createTable(single("T", "a", {"old"}));
    ASSERT_NE(engine.findRelation("T"), nullptr);
    engine.startAfresh();
    EXPECT_EQ(engine.findRelation("T"), nullptr);
    engine.createTable(single("T", "a", {"new"}));
    engine.insertValues("T", std::vector<std::string>{"x"});
    ASSERT_NE(engine.findRelation("T"), nullptr);
    EXPECT_EQ((*engine.findRelation("T"))[0].getValues(), (std::vector<std::string>{"new", "x"}));
    captured.take();
}

TEST(Catalogue, MissingNameFallsBackWithMessage) {
    CapturedOutput captured;
    DBEngine engine;
    Relation& blank = engine.getTableFromName("zzz");
    EXPECT_EQ(captured.take(), "FAILURE TO FIND: could not locate a Relation with this name.");
    EXPECT_EQ(blank.getSize(), 0);
    engine.createTable(single("Food", "a", {"x"}));
    EXPECT_EQ(engine.getTableFromName("zzz").getTableName(), "Food");
    EXPECT_EQ(captured.take(), "FAILURE TO FIND: could not locate a Relation with this name.");
}

// The insertion traces are a setting of the run: an engine that hides them
// prints none, for a tuple inserted or a product's result, and another
// engine in the same process still prints its own.
TEST(RunSettings, TracesBelongToTheirEngine) {
    CapturedOutput captured;
    RunSettings hidden;
    hidden.traces = false;
    DBEngine quiet(hidden);
    DBEngine shown{RunSettings{}};
    std::string printed[2];
    for (int i = 0; i < 2; ++i) {
        DBEngine& engine = i == 0 ? quiet : shown;
        parse("CREATE TABLE t ( a INTEGER ) PRIMARY KEY ( a ) ;", engine);
        parse("INSERT INTO t VALUES FROM ( 1 ) ;", engine);
        parse("CREATE TABLE u ( a INTEGER ) PRIMARY KEY ( a ) ;", engine);
        parse("INSERT INTO u VALUES FROM ( 2 ) ;", engine);
        parse("x <- t * t ;", engine);
        parse("y <- t + u ;", engine);
        printed[i] = captured.take();
    }
    // An insertion's, a product's and a union's.
    for (std::string_view trace : {"t 1\n1\n", "TEMP 2\n2\n", "TEMP 1\n1\n"}) {
        EXPECT_EQ(printed[0].find(trace), std::string::npos) << printed[0];
        EXPECT_NE(printed[1].find(trace), std::string::npos) << printed[1];
    }
    EXPECT_EQ(quiet.findRelation("x")->tupleCount(), 1u);
    EXPECT_EQ(quiet.findRelation("y")->tupleCount(), 2u);
}

TEST(Catalogue, StoredCopyIsIndependent) {
    DBEngine engine;
    Relation mine = single("R", "a", {"1"});
    engine.createTable(mine);
    mine.getAttributeByName("a").addCell("2");
    EXPECT_EQ(engine.getTableFromName("R")[0].getSize(), 1);
}

class ScriptFiles : public ::testing::Test {
  protected:
    void TearDown() override { scriptfile::setWriteFunction(nullptr); }
    TempFolder folder;
};

TEST_F(ScriptFiles, SaveLeavesOutLinesByTheirFirstToken) {
    struct Case {
        const char* line;
        bool written;
    };
    const Case cases[] = {
        {"CREATE TABLE t ( a INTEGER ) ;", true},
        {"SHOW t ;", false},
        {"  SHOW t ;", false},
        {"\t OPEN base ;", false},
        {"\r SAVE backup ;", false},
        {"CLOSE t ;", true},
        {"OPEN", false},
        {"SHOWCASE <- Food + Food ;", true},
        {"CLOSEST <- project ( Lunch ) Food ;", true},
        {"SAVED <- Food + Food ;", true},
        {"OPENER <- Food ;", true},
        {"SAVE;", true},
        {"show t ;", true},
        {"\"SHOW\" t ;", true},
        {"", true},
        {"CLOS", true},
        {"SAVE db ;", false},  // the SAVE line itself, last in the log
    };
    DBEngine engine;
    std::string expected;
    for (const Case& c : cases) {
        engine.storeCommands(c.line);
        if (c.written) {
            expected += std::string(c.line) + "\n";
        }
    }
    std::string name = folder / "db";
    ASSERT_TRUE(engine.save(name));
    EXPECT_EQ(readFile(name + ".txt"), expected);
    ASSERT_TRUE(engine.save());
    std::filesystem::remove("savefile.txt");
}

TEST_F(ScriptFiles, FailedWriteKeepsTheOldScript) {
    DBEngine engine;
    engine.storeCommands("CREATE TABLE t ( a INTEGER ) ;");
    engine.storeCommands("SAVE db ;");
    std::string name = folder / "db";
    writeFile(name + ".txt", "old script\n");
    // A device that takes a few bytes and then reports that it is full.
    scriptfile::setWriteFunction([](int fd, const void* data, std::size_t size) -> ssize_t {
        if (size > 4) {
            ssize_t n = ::write(fd, data, 4);
            (void)n;
        }
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(engine.save(name));
    EXPECT_EQ(readFile(name + ".txt"), "old script\n");
    // No temporary file is left behind.
    EXPECT_EQ(folder.entries(), 1u);
    EXPECT_FALSE(engine.save(folder / "missing-folder/db"));
}

// Memory running out while SAVE writes is a failure to save like any other:
// the message says so, the old script stays, and neither the temporary file
// nor its descriptor is left behind.
TEST_F(ScriptFiles, MemoryRunningOutIsAFailureToSave) {
    CapturedOutput captured;
    DBEngine engine;
    engine.storeCommands("CREATE TABLE t ( a INTEGER ) ;");
    std::string name = folder / "db";
    writeFile(name + ".txt", "old script\n");
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    auto before = openDescriptors();
    scriptfile::setWriteFunction(
        [](int, const void*, std::size_t) -> ssize_t { throw std::bad_alloc(); });
    parse("SAVE " + name + " ;", engine);
    EXPECT_EQ(captured.take(),
              "\nPassing the following arguments to dbEngine: \nCommand: SAVE\n"
              "Failure to save: could not write " +
                  name + ".txt.\n");
    EXPECT_TRUE(engine.fileFailureReported());
    EXPECT_EQ(readFile(name + ".txt"), "old script\n");
    EXPECT_EQ(folder.entries(), 1u);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace

namespace {

TEST(CommandLog, KeepsEveryLineExactly) {
    CommandLog log;
    std::vector<std::string> lines;
    // Short lines that fill several blocks, empty lines, a NUL byte, and
    // lines long enough to get blocks of their own, interleaved.
    for (int i = 0; i < 20000; ++i) {
        lines.push_back("INSERT INTO t VALUES FROM ( " + std::to_string(i) + " ) ;");
        if (i % 997 == 0) {
            lines.emplace_back();
            lines.push_back(std::string(70000 + i, 'x'));
            lines.push_back(std::string("a\0b", 3));
        }
    }
    std::vector<std::string_view> stored;
    for (const std::string& line : lines) {
        stored.push_back(log.append(line));
    }
    ASSERT_EQ(log.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(log[i], lines[i]) << i;
        ASSERT_EQ(stored[i], lines[i]) << i;  // views handed out stay valid
    }
    log.erase(1);
    lines.erase(lines.begin() + 1);
    EXPECT_EQ(log.lines(), lines);
    // The runs from any entry on read as a script of the lines from there,
    // across blocks, long lines and the gap the erased entry left.
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{2}, lines.size() / 2,
                              lines.size() - 1, lines.size()}) {
        std::string script;
        for (std::size_t i = first; i < lines.size(); ++i) {
            script += lines[i] + '\n';
        }
        std::string joined;
        for (std::string_view run : log.runsFrom(first)) {
            joined += run;
        }
        ASSERT_EQ(joined, script) << first;
    }
}

}  // namespace
