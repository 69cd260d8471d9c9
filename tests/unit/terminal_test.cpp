// The terminal layer: what Tab completes where, the lasting history file and
// the recovery file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "output_capture.h"
#include "shell/completion.h"
#include "shell/dispatcher.h"
#include "shell/history_file.h"
#include "shell/recovery_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

Attribute column(const std::string& name) {
    return Attribute(name, "VARCHAR", false);
}

TEST(Completion, OffersWhatMayStandAtTheCursor) {
    DBEngine engine;
    engine.createTable("Food", {column("Breakfast"), column("Lunch")});
    engine.createTable("MoarFood", {column("Dessert"), column("Midnight Snack")});
    engine.createTable("Fruit", {column("Name"), column("Colour")});
    engine.createTable("people", {column("Name"), column("Age")});
    TempFolder folder;
    writeFile(folder / "a.txt", "");
    writeFile(folder / "abc.txt", "");
    writeFile(folder / "notes.md", "");
    writeFile(folder / ".hidden.txt", "");
    writeFile(folder / "a b.txt", "");  // no token can name it
    fs::create_directory(folder / "sub");
    writeFile(folder / "sub/deep.txt", "");

    using List = std::vector<std::string>;
    struct Case {
        const char* line;  // '|' marks the cursor
        List candidates;
    };
    const List allRelations = {"Food", "Fruit", "MoarFood", "people"};
    const List expressionStart = {"Food",    "Fruit",  "MoarFood", "people",
                                  "project", "rename", "select"};
    const Case cases[] = {
        {"SH|", {"SHOW"}},
        {"INS|", {"INSERT INTO"}},
        {"Fo|", {"Food"}},
        {"fo|", {}},  // names are matched case included
        {"INSERT |", {"INTO"}},
        {"INSERT INTO F|", {"Food", "Fruit"}},
        {"INSERT INTO Food |", {"VALUES FROM"}},
        {"INSERT INTO Food VALUES FROM R|", {"RELATION"}},
        {"INSERT INTO Food VALUES FROM RELATION p|", {"people", "project"}},
        {"INSERT INTO Food VALUES FROM ( |", {}},
        {"x |", {"<-"}},
        {"x <- |", expressionStart},
        {"SHOW <- |", {}},  // SHOW decides, as in the dispatcher
        {"SHOW |", expressionStart},
        {"CLOSE |", allRelations},
        {"x <- Food * M|", {"MoarFood"}},
        {"x <- ( Food * |", expressionStart},
        {"x <- project |", {"("}},
        // The operand right of the list decides which attributes come first.
        {"x <- project ( | ) Fruit ;", {"Colour", "Name"}},
        {"x <- project ( Name , | ) people ;", {"Age", "Name"}},
        {"x <- project ( Br| ) Fruit ;", {"Breakfast"}},
        {"x <- rename ( D| ) MoarFood ;", {"Dessert"}},
        {"x <- project ( | ) MoarFood ;", {"Dessert"}},  // "Midnight Snack" is no token
        {"x <- select ( Age | ) people ;", {"!=", "<", "<=", "==", ">", ">="}},
        {"x <- select ( Age >| ) people ;", {">", ">="}},
        {"x <- select ( Age > | ) people ;", {"Age", "Name"}},
        {"x <- select ( Age > \"3\" | ) people ;", {}},
        {"x <- select ( Age > \"3\" ) |", allRelations},
        {"OPEN |", {"a", "abc", "sub/"}},
        {"SAVE ab|", {"abc"}},
        {"OPEN sub/|", {"sub/deep"}},
        {"OPEN .h|", {".hidden"}},
        {"CREATE |", {"TABLE"}},
        {"CREATE TABLE t |", {"("}},
        {"CREATE TABLE t ( id |", {"INTEGER", "VARCHAR("}},
        {"CREATE TABLE t ( id INTEGER , label V|", {"VARCHAR("}},
        {"CREATE TABLE t ( id INTEGER , |", {}},
        {"CREATE TABLE t ( id INTEGER ) |", {"PRIMARY KEY"}},
        {"CREATE TABLE t ( id INTEGER , label VARCHAR(9) ) PRIMARY KEY ( |", {"id", "label"}},
        {"UPDATE |", allRelations},
        {"UPDATE people |", {"SET"}},
        {"UPDATE people SET |", {"Age", "Name"}},
        {"UPDATE people SET Age |", {"="}},
        {"UPDATE people SET Age = \"3\" |", {"Age", "Name", "WHERE"}},
        {"UPDATE people SET Age = \"3\" WHERE N|", {"Name"}},
        {"DELETE |", {"FROM"}},
        {"DELETE FROM people W|", {"WHERE"}},
        {"DELETE FROM people WHERE Age |", {"!=", "<", "<=", "==", ">", ">="}},
        {"EXIT |", {}},
        // The word is what stands before the cursor, also inside a token.
        {"SHOW Fo|od ;", {"Food"}},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        std::size_t cursor = line.find('|');
        line.erase(cursor, 1);
        Completion completion = complete(line, cursor, engine, folder.path());
        EXPECT_EQ(completion.candidates, c.candidates) << c.line;
    }

    Completion first = complete("", 0, engine, folder.path());
    for (const char* word : {"INSERT INTO", "CREATE TABLE", "DELETE FROM", "UPDATE", "SHOW", "SAVE",
                             "OPEN", "CLOSE", "EXIT", "Food", "people"}) {
        EXPECT_NE(std::find(first.candidates.begin(), first.candidates.end(), word),
                  first.candidates.end())
            << word;
    }
    Completion inside = complete("SHOW Fo ;", 7, engine, folder.path());
    EXPECT_EQ(inside.wordStart, 5u);
    EXPECT_EQ(inside.prefix, "Fo");
}

TEST(Completion, CommonPrefixAndBlankAfter) {
    EXPECT_EQ(commonPrefix({"MoarFood", "Moar"}), "Moar");
    EXPECT_EQ(commonPrefix({"abc"}), "abc");
    EXPECT_EQ(commonPrefix({"x", "y"}), "");
    // Never half a character: "é" and "è" share their first byte only.
    EXPECT_EQ(commonPrefix({"caf\xc3\xa9", "caf\xc3\xa8"}), "caf");
    EXPECT_TRUE(wantsBlankAfter("Food"));
    EXPECT_FALSE(wantsBlankAfter("VARCHAR("));
    EXPECT_FALSE(wantsBlankAfter("sub/"));
}

TEST(Completion, ColumnsRunDownwardAndFitTheWidth) {
    EXPECT_EQ(layoutColumns({"a", "bb", "c", "dd", "e"}, 12), "a   c   e\nbb  dd\n");
    EXPECT_EQ(layoutColumns({"long-name", "x"}, 5), "long-name\nx\n");
}

TEST(HistoryFile, WhichLinesAreRecorded) {
    struct Case {
        const char* line;
        const char* previous;
        bool recorded;
    };
    const Case cases[] = {
        {"SHOW Food ;", "", true},
        {"SHOW Food ;", "SHOW Food ;", false},
        {"SHOW Food ;", "SHOW Food ; ", true},
        {" SHOW Food ;", "", false},
        {"\tSHOW Food ;", "", false},
        {"", "", false},
        {"   ", "x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryFile::worthRecording(c.line, c.previous), c.recorded)
            << '"' << c.line << '"';
    }
}

TEST(HistoryFile, LocationFromTheEnvironment) {
    const char* savedHistory = std::getenv("DBMS_HISTORY");
    std::string keptHistory = savedHistory != nullptr ? savedHistory : "";
    const char* savedHome = std::getenv("HOME");
    std::string keptHome = savedHome != nullptr ? savedHome : "";

    ::unsetenv("DBMS_HISTORY");
    ::setenv("HOME", "/nowhere/home", 1);
    EXPECT_EQ(HistoryFile::location(), "/nowhere/home/.dbms_history");
    ::setenv("DBMS_HISTORY", "/nowhere/else", 1);
    EXPECT_EQ(HistoryFile::location(), "/nowhere/else");
    ::setenv("DBMS_HISTORY", "", 1);
    EXPECT_EQ(HistoryFile::location(), std::nullopt);

    if (savedHistory != nullptr) {
        ::setenv("DBMS_HISTORY", keptHistory.c_str(), 1);
    } else {
        ::unsetenv("DBMS_HISTORY");
    }
    if (savedHome != nullptr) {
        ::setenv("HOME", keptHome.c_str(), 1);
    }
}

TEST(HistoryFile, AppendsLoadsAndKeepsTheLastEntries) {
    TempFolder folder;
    std::string path = folder / "history";
    FileProblem problem;
    HistoryFile first(path);
    EXPECT_TRUE(first.open(problem).empty());
    EXPECT_EQ(problem.head, "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Two sessions at once: both keep their lines, in the order entered.
    HistoryFile second(path);
    second.open(problem);
    first.append("one ;");
    second.append("two ;");
    first.append("caf\xe9 ;");  // not UTF-8: kept byte for byte
    EXPECT_EQ(readFile(path), "one ;\ntwo ;\ncaf\xe9 ;\n");
    EXPECT_EQ(HistoryFile(path).open(problem),
              (std::vector<std::string>{"one ;", "two ;", "caf\xe9 ;"}));

    // Past the limit the file is cut to its last entries; garbled lines
    // (empty, holding NUL bytes) are skipped.
    std::string text = std::string("bad\0line\n\n", 10);
    for (std::size_t i = 0; i < HistoryFile::kLimit + 5; ++i) {
        text += "SHOW t" + std::to_string(i) + " ;\n";
    }
    writeFile(path, text);
    std::vector<std::string> entries = HistoryFile(path).open(problem);
    ASSERT_EQ(entries.size(), HistoryFile::kLimit);
    EXPECT_EQ(entries.front(), "SHOW t5 ;");
    EXPECT_EQ(entries.back(), "SHOW t" + std::to_string(HistoryFile::kLimit + 4) + " ;");
    std::string trimmed = readFile(path);
    EXPECT_TRUE(trimmed.starts_with("SHOW t5 ;\n"));
    EXPECT_TRUE(trimmed.ends_with("SHOW t" + std::to_string(HistoryFile::kLimit + 4) + " ;\n"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A session that opened the file before the cut still appends to the file.
    first.append("after the cut ;");
    EXPECT_TRUE(readFile(path).ends_with("after the cut ;\n"));
    // Appends past the limit cut the file again, keeping the newest.
    HistoryFile typing(path);
    typing.open(problem);
    for (int i = 0; i < 3; ++i) {
        typing.append("typed " + std::to_string(i) + " ;");
    }
    entries = HistoryFile(path).open(problem);
    ASSERT_EQ(entries.size(), HistoryFile::kLimit);
    EXPECT_EQ(entries.back(), "typed 2 ;");
    EXPECT_EQ(entries[entries.size() - 4], "after the cut ;");
    std::string now = readFile(path);
    EXPECT_EQ(static_cast<std::size_t>(std::count(now.begin(), now.end(), '\n')),
              HistoryFile::kLimit);
}

TEST(HistoryFile, LinkStaysALink) {
    TempFolder folder;
    std::string text;
    for (std::size_t i = 0; i < HistoryFile::kLimit + 1; ++i) {
        text += "SHOW t" + std::to_string(i) + " ;\n";
    }
    writeFile(folder / "kept", text);
    fs::create_symlink(folder / "kept", folder / "link");
    FileProblem problem;
    HistoryFile history(folder / "link");
    EXPECT_EQ(history.open(problem).size(), HistoryFile::kLimit);  // cut on the way
    history.append("last ;");
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_TRUE(readFile(folder / "kept").starts_with("SHOW t2 ;\n"));  // cut twice
    EXPECT_TRUE(readFile(folder / "kept").ends_with("last ;\n"));
}

TEST(HistoryFile, UnusableFileGivesOneProblem) {
    TempFolder folder;
    fs::create_directory(folder / "in-the-way");
    for (const std::string& path : {folder / "in-the-way", folder / "missing/history"}) {
        FileProblem problem;
        HistoryFile history(path);
        EXPECT_TRUE(history.open(problem).empty());
        EXPECT_NE(problem.head.find(path), std::string::npos) << problem.head;
        EXPECT_NE(problem.error, 0);
        history.append("lost ;");  // silent
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(RecoveryFile, HoldsWhatSaveKeepsAndTellsEndedSessions) {
    TempFolder state;
    std::string folder = state / "deep/dbms";
    std::string orphan;
    {
        RecoveryFile ended;
        ASSERT_EQ(ended.start(folder).head, "");
        EXPECT_TRUE(ended.leftBehind().empty());
        ended.record("CREATE TABLE t ( id INTEGER ) ;");
        ended.record("SHOW t ;");
        ended.record("SAVE db ;");
        ended.record("INSERT INTO t VALUES FROM ( 1 ) ;");
        ended.sync();
        std::vector<fs::path> files{fs::directory_iterator(folder), fs::directory_iterator()};
        ASSERT_EQ(files.size(), 1u);
        orphan = files.front().string();
        struct stat info {};
        ASSERT_EQ(::stat(orphan.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(readFile(orphan),
                  "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n");

        // A session still running holds its file: nobody else reports it.
        RecoveryFile meanwhile;
        ASSERT_EQ(meanwhile.start(folder).head, "");
        EXPECT_TRUE(meanwhile.leftBehind().empty());
        meanwhile.finish();
    }  // ended without finish(): as if the terminal had closed

    writeFile(folder + "/session-00000000-000000-1.txt", "");  // empty: nothing to recover
    RecoveryFile later;
    ASSERT_EQ(later.start(folder).head, "");
    EXPECT_EQ(later.leftBehind(), std::vector<std::string>{orphan});
    EXPECT_FALSE(fs::exists(folder + "/session-00000000-000000-1.txt"));
    // A replay that stopped part-way (interrupted, a line abandoned, the
    // file unreadable) keeps it; replaying it whole, then ending cleanly,
    // removes it and this session's file.
    std::string stem = orphan.substr(0, orphan.size() - 4);
    later.typedLineStarts("OPEN " + stem + " ;");
    later.record("CREATE TABLE t ( id INTEGER ) ;");
    later.typedLineEnded();
    later.typedLineStarts("OPEN elsewhere ;");
    later.record("CREATE TABLE t ( id INTEGER ) ;");
    later.record("INSERT INTO t VALUES FROM ( 1 ) ;");
    later.typedLineEnded();
    later.finish();
    EXPECT_TRUE(fs::exists(orphan));

    RecoveryFile last;
    ASSERT_EQ(last.start(folder).head, "");
    ASSERT_EQ(last.leftBehind(), std::vector<std::string>{orphan});
    last.typedLineStarts("OPEN " + stem + " ;");
    last.record("CREATE TABLE t ( id INTEGER ) ;");
    last.record("INSERT INTO t VALUES FROM ( 1 ) ;");
    last.typedLineEnded();
    last.finish();
    EXPECT_TRUE(fs::is_empty(folder));
}

// What the dispatcher reports as completed, less what scripts leave out, is
// exactly what SAVE writes: typed and replayed lines alike, without the lines
// abandoned at a terminal.
TEST(RecoveryFile, CompletedLinesAreWhatSaveWrites) {
    TempFolder folder;
    writeFile(folder / "script.txt",
              "INSERT INTO t VALUES FROM ( 2 ) ;\n"
              "INSERT INTO t VALUES FROM ( \"two\" ) ;\n"
              "SHOW t ;\n"
              "CREATE TABLE u ( a INTEGER ) ;\n");
    const std::string lines[] = {
        "CREATE TABLE t ( id INTEGER ) ;",
        "INSERT INTO t VALUES FROM ( 1 ) ;",
        "INSERT INTO t VALUES FROM ( \"x\" ) ;",  // fatal: abandoned
        "nonsense ;",                             // fatal: abandoned
        "SHOW t ;",
        "x <- t * t",  // refused, but it stays in the log
        "OPEN " + (folder / "script") + " ;",
        "y <- project ( id ) t ;",
        " CLOSE y ;",
    };
    struct Mirror final : LineListener {
        void completed(std::string_view line) override {
            if (!leftOutOfScripts(line)) {
                lines.emplace_back(line);
            }
        }
        std::vector<std::string> lines;
    };
    CapturedOutput captured;
    Mirror mirror;
    DBEngine engine(RunSettings{ErrorPolicy::AbandonLine, &mirror, true});
    for (const std::string& line : lines) {
        parse(line, engine);
    }
    parse("SAVE " + (folder / "db") + " ;", engine);
    const std::vector<std::string>& completed = mirror.lines;

    std::string mirrored;
    for (const std::string& line : completed) {
        mirrored += line + "\n";
    }
    EXPECT_EQ(mirrored, readFile(folder / "db.txt"));
    EXPECT_NE(mirrored.find("INSERT INTO t VALUES FROM ( 2 ) ;"), std::string::npos);
    EXPECT_EQ(mirrored.find("\"x\""), std::string::npos);
}

// OPEN of the session's own file replays what it holds, once: the replayed
// lines are not appended to it again (which would feed the replay forever).
TEST(RecoveryFile, ReplayingItsOwnFileEnds) {
    TempFolder state;
    CapturedOutput captured;
    DBEngine engine(RunSettings{ErrorPolicy::AbandonLine, nullptr, true});
    RecoveryFile recovery;
    ASSERT_EQ(recovery.start(state.path()).head, "");
    recovery.attach(engine);
    parse("CREATE TABLE t ( id INTEGER ) ;", engine);
    parse("INSERT INTO t VALUES FROM ( 1 ) ;", engine);
    std::vector<fs::path> files{fs::directory_iterator(state.path()), fs::directory_iterator()};
    ASSERT_EQ(files.size(), 1u);
    std::string own = files.front().string();
    // Without the guard the replay would not end: a bound on the log turns
    // that into a statement stopped at the limit.
    engine.setTestWorkLimits({.tuples = 0, .attributes = 0, .loggedLines = 1000});
    EXPECT_NO_THROW(parse("OPEN " + own.substr(0, own.size() - 4) + " ;", engine));
    parse("INSERT INTO t VALUES FROM ( 2 ) ;", engine);
    recovery.detach();
    EXPECT_EQ(readFile(own),
              "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n"
              "INSERT INTO t VALUES FROM ( 2 ) ;\n");
    recovery.finish();
}

TEST(RecoveryFile, UnusableFolderGivesOneProblem) {
    TempFolder state;
    writeFile(state / "file", "");
    RecoveryFile recovery;
    FileProblem problem = recovery.start(state / "file/dbms");
    EXPECT_NE(problem.head.find("file/dbms"), std::string::npos) << problem.head;
    EXPECT_EQ(problem.error, ENOTDIR);
    recovery.record("CREATE TABLE t ( id INTEGER ) ;");  // silent
    recovery.sync();
    recovery.finish();
}

}  // namespace
