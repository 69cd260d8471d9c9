// The terminal layer: what Tab completes where, the lasting history file and
// the recovery file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "output_capture.h"
#include "shell/completion.h"
#include "shell/line_runner.h"
#include "shell/terminal/history_file.h"
#include "shell/terminal/recovery_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes writes past `bytes` more fail, as on a full disk (the write that
// crosses the limit is cut short), for as long as it lives.
class FullDisk {
  public:
    explicit FullDisk(off_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(bytes), saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// What the program writes on standard error while it lives.
class CapturedErrors {
  public:
    CapturedErrors() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        std::FILE* file = std::tmpfile();
        file_ = file;
        ::dup2(::fileno(file), STDERR_FILENO);
    }
    ~CapturedErrors() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::fclose(file_);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    std::string text() const {
        std::string all;
        char buffer[4096];
        for (off_t at = 0;;) {
            ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
            if (n <= 0) {
                return all;
            }
            all.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }

  private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

constexpr uid_t kNobody = 65534;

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
        // A script is offered by the name OPEN takes, which must begin with
        // what was typed: "abc.t" begins the file's name, not the script's.
        {"OPEN abc.t|", {}},
        {"OPEN abc.txt|", {}},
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
    // A word with a NUL byte names no file: nothing from the folder its
    // first part would name.
    std::string nul("OPEN sub\0/d", 11);
    EXPECT_TRUE(complete(nul, nul.size(), engine, folder.path()).candidates.empty());
}

TEST(Completion, CommonPrefixAndBlankAfter) {
    EXPECT_EQ(commonPrefix({"MoarFood", "Moar"}), "Moar");
    EXPECT_EQ(commonPrefix({"abc"}), "abc");
    EXPECT_EQ(commonPrefix({"x", "y"}), "");
    // Never half a character: "é" and "è" share their first byte only.
    EXPECT_EQ(commonPrefix({"caf\xc3\xa9", "caf\xc3\xa8"}), "caf");
    // A whole character of two, three or four bytes stays.
    EXPECT_EQ(commonPrefix({"caf\xc3\xa9"
                            "1",
                            "caf\xc3\xa9"
                            "2"}),
              "caf\xc3\xa9");
    EXPECT_EQ(commonPrefix({"\xe2\x82\xac"
                            "1",
                            "\xe2\x82\xac"
                            "2"}),
              "\xe2\x82\xac");
    EXPECT_EQ(commonPrefix({"\xe2\x82\xac", "\xe2\x82\xad"}), "");
    EXPECT_EQ(commonPrefix({"x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x81"}), "x");
    EXPECT_EQ(commonPrefix({"x\xf0\x9f\x98\x80"
                            "a",
                            "x\xf0\x9f\x98\x80"
                            "b"}),
              "x\xf0\x9f\x98\x80");
    // Bytes that are no UTF-8 are kept as typed.
    EXPECT_EQ(commonPrefix({"caf\xe9"
                            "1",
                            "caf\xe9"
                            "2"}),
              "caf\xe9");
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
    EXPECT_EQ(problem.note, "");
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
        EXPECT_NE(problem.note.find(path), std::string::npos) << problem.note;
        EXPECT_NE(problem.error, 0);
        history.append("lost ;");  // silent
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(HistoryFile, EveryPathKeepsWholeLinesAndTheLimit) {
    TempFolder folder;
    std::string path = folder / "history";
    FileProblem problem;
    // Edited by hand, without a line break at the end: the next entry goes
    // on a line of its own.
    writeFile(path, "SHOW a ;\nSHOW b ;");
    HistoryFile edited(path);
    EXPECT_EQ(edited.open(problem), (std::vector<std::string>{"SHOW a ;", "SHOW b ;"}));
    EXPECT_TRUE(edited.append("SHOW c ;"));
    EXPECT_EQ(readFile(path), "SHOW a ;\nSHOW b ;\nSHOW c ;\n");

    // Two sessions of 700 lines each: the file never holds more than the
    // limit, whoever appended last.
    writeFile(path, "");
    HistoryFile one(path);
    HistoryFile two(path);
    one.open(problem);
    two.open(problem);
    for (int i = 0; i < 700; ++i) {
        one.append("one " + std::to_string(i) + " ;");
        two.append("two " + std::to_string(i) + " ;");
        ASSERT_LE(lineCount(readFile(path)), HistoryFile::kLimit) << "after line " << i;
    }
    std::vector<std::string> entries = HistoryFile(path).open(problem);
    ASSERT_EQ(entries.size(), HistoryFile::kLimit);
    EXPECT_EQ(entries.back(), "two 699 ;");
    EXPECT_EQ(entries.front(), "one 200 ;");

    // A long file and a session that appends a few lines: still the limit.
    std::string text;
    for (std::size_t i = 0; i < HistoryFile::kLimit; ++i) {
        text += "SHOW t" + std::to_string(i) + " ;\n";
    }
    writeFile(path, text);
    HistoryFile few(path);
    few.open(problem);
    for (int i = 0; i < 3; ++i) {
        few.append("SHOW more ;" + std::to_string(i));
        EXPECT_EQ(lineCount(readFile(path)), HistoryFile::kLimit);
    }

    // A line past the longest entry is no entry, and is dropped by a cut;
    // memory does not grow with it.
    writeFile(path,
              "SHOW x ;\n" + std::string(HistoryFile::kLongestEntry + 1, 'y') + "\nSHOW z ;\n");
    EXPECT_EQ(HistoryFile(path).open(problem), (std::vector<std::string>{"SHOW x ;", "SHOW z ;"}));
    EXPECT_EQ(readFile(path), "SHOW x ;\nSHOW z ;\n");
    EXPECT_FALSE(HistoryFile::worthRecording(std::string(HistoryFile::kLongestEntry + 1, 'y'), ""));
}

TEST(HistoryFile, CutKeepsOwnerAndMode) {
    TempFolder folder;
    std::string path = folder / "history";
    std::string text;
    for (std::size_t i = 0; i < HistoryFile::kLimit + 10; ++i) {
        text += "SHOW t" + std::to_string(i) + " ;\n";
    }
    writeFile(path, text);
    bool root = ::geteuid() == 0;
    // As root, the history of another user (a sudo that kept HOME) stays theirs.
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    ::chmod(path.c_str(), 0640);
    FileProblem problem;
    HistoryFile history(path);
    EXPECT_EQ(history.open(problem).size(), HistoryFile::kLimit);
    EXPECT_EQ(problem.note, "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, kNobody);
    }
    EXPECT_EQ(lineCount(readFile(path)), HistoryFile::kLimit);
    // Nothing left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(HistoryFile, FullDiskLeavesWholeLinesAndSaysSoOnce) {
    TempFolder folder;
    std::string path = folder / "history";
    // Longer than the note on standard error, which the same limit holds to.
    std::string before;
    for (int i = 0; i < 100; ++i) {
        before += "SHOW a" + std::to_string(i) + " ;\n";
    }
    writeFile(path, before);
    FileProblem problem;
    HistoryFile history(path);
    history.open(problem);
    CapturedErrors errors;
    {
        FullDisk full(static_cast<off_t>(before.size() + 8));  // "SHOW b ;" but no line break
        EXPECT_FALSE(history.append("SHOW b ;"));
        EXPECT_FALSE(history.append("SHOW c ;"));
    }
    EXPECT_EQ(readFile(path), before);
    std::string said = errors.text();
    EXPECT_EQ(lineCount(said), 1u) << said;
    EXPECT_NE(said.find(path + ": could not be written"), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    // Room again: appends go on, silently.
    EXPECT_TRUE(history.append("SHOW d ;"));
    EXPECT_EQ(readFile(path), before + "SHOW d ;\n");
    EXPECT_EQ(lineCount(errors.text()), 1u);
}

// A history file or its folder that could be used against the person is not
// used: one problem, nothing read, written or removed there, and no wait.
TEST(HistoryFile, HostilePlacesAreNotUsed) {
    TempFolder folder;
    writeFile(folder / "elsewhere", "SHOW secret ;\n");
    ::mkfifo((folder / "fifo").c_str(), 0600);
    writeFile(folder / "open", "SHOW x ;\n");
    ::chmod((folder / "open").c_str(), 0666);
    fs::create_symlink(folder / "nothing-yet", folder / "dangling");
    fs::create_directory(folder / "shared");
    ::chmod((folder / "shared").c_str(), 0777);
    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {folder / "fifo", "it is not a regular file"},
        {folder / "open", "other users may write it"},
        {folder / "dangling", "symbolic link"},
        {folder / "shared/history", "other users may write its folder"},
    };
    if (::geteuid() == 0) {
        // A link another user planted, to a file of this user's.
        fs::create_symlink(folder / "elsewhere", folder / "planted");
        ASSERT_EQ(::lchown((folder / "planted").c_str(), kNobody, kNobody), 0);
        cases.push_back({folder / "planted", "symbolic link"});
    } else {
        // A file of root's (as an ordinary user sees it).
        cases.push_back({"/etc/hostname", "it belongs to another user"});
    }
    for (const Case& c : cases) {
        FileProblem problem;
        HistoryFile history(c.path);
        EXPECT_TRUE(history.open(problem).empty()) << c.path;
        EXPECT_NE(problem.note.find(c.path), std::string::npos) << problem.note;
        EXPECT_NE(problem.note.find(c.reason), std::string::npos) << c.path << ": " << problem.note;
        EXPECT_FALSE(history.append("SHOW lost ;"));
    }
    EXPECT_EQ(readFile(folder / "elsewhere"), "SHOW secret ;\n");
    EXPECT_EQ(readFile(folder / "open"), "SHOW x ;\n");
    EXPECT_FALSE(fs::exists(folder / "nothing-yet"));
    EXPECT_TRUE(fs::is_empty(folder / "shared"));
    // A folder others may write is fine with the sticky bit (as /tmp).
    ::chmod((folder / "shared").c_str(), 01777);
    FileProblem problem;
    HistoryFile sticky(folder / "shared/history");
    sticky.open(problem);
    EXPECT_EQ(problem.note, "");
    EXPECT_TRUE(sticky.append("SHOW kept ;"));
}

TEST(RecoveryFile, HoldsWhatSaveKeepsAndTellsEndedSessions) {
    TempFolder state;
    std::string folder = state / "deep/dbms";
    std::string orphan;
    {
        RecoveryFile ended;
        ASSERT_EQ(ended.start(folder).note, "");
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
        ASSERT_EQ(meanwhile.start(folder).note, "");
        EXPECT_TRUE(meanwhile.leftBehind().empty());
        meanwhile.finish();
    }  // ended without finish(): as if the terminal had closed

    writeFile(folder + "/session-00000000-000000-1.txt", "");  // empty: nothing to recover
    RecoveryFile later;
    ASSERT_EQ(later.start(folder).note, "");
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
    ASSERT_EQ(last.start(folder).note, "");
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
    ASSERT_EQ(recovery.start(state.path()).note, "");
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

TEST(RecoveryFile, FullDiskKeepsAWholePrefixAndSaysSoOnce) {
    TempFolder state;
    RecoveryFile recovery;
    ASSERT_EQ(recovery.start(state.path()).note, "");
    std::vector<fs::path> files{fs::directory_iterator(state.path()), fs::directory_iterator()};
    ASSERT_EQ(files.size(), 1u);
    std::string own = files.front().string();
    CapturedErrors errors;
    recovery.record("CREATE TABLE t ( id INTEGER ) ;");  // 31 bytes and a line break
    {
        FullDisk full(50);
        recovery.record("INSERT INTO t VALUES FROM ( 1 ) ;");  // cut short: taken back
    }
    // A line after a lost one would replay into something else: none is kept.
    recovery.record("INSERT INTO t VALUES FROM ( 2 ) ;");
    recovery.sync();
    recovery.sync();
    EXPECT_EQ(readFile(own), "CREATE TABLE t ( id INTEGER ) ;\n");
    std::string said = errors.text();
    EXPECT_EQ(lineCount(said), 1u) << said;
    EXPECT_NE(said.find(own + ": could not be written, so the work from here on is not kept"),
              std::string::npos)
        << said;
    recovery.finish();
    EXPECT_TRUE(fs::is_empty(state.path()));
}

// Sessions that start at the same moment never take each other's file for
// that of an ended session.
TEST(RecoveryFile, SessionsStartingTogetherKeepTheirFiles) {
    TempFolder state;
    constexpr int kSessions = 12;
    std::vector<pid_t> children;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    for (int i = 0; i < kSessions; ++i) {
        pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            char byte = 0;
            (void)::read(go[0], &byte, 1);  // all start at once
            RecoveryFile recovery;
            bool ok = recovery.start(state.path()).note.empty() && recovery.leftBehind().empty();
            recovery.record("CREATE TABLE t ( id INTEGER ) ;");
            recovery.sync();
            int mine = 0;
            for (const auto& entry : fs::directory_iterator(state.path())) {
                mine += readFile(entry.path().string()).empty() ? 0 : 1;
            }
            ::usleep(200000);  // the others scan while this one runs
            ok = ok && mine >= 1;
            recovery.finish();
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);  // end of file: go
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(fs::is_empty(state.path()));
}

// Only regular files of the person's own in the folder are announced or
// removed, nothing else there is opened, and a folder others may write or of
// another user is not used.
TEST(RecoveryFile, HostileFolderAndFiles) {
    TempFolder state;
    std::string folder = state / "dbms";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    ::mkfifo((folder + "/session-20000101-000000-1.txt").c_str(), 0600);
    writeFile(state / "target.txt", "CREATE TABLE x ( id INTEGER ) ;\n");
    fs::create_symlink(state / "target.txt", folder + "/session-20000101-000000-2.txt");
    fs::create_symlink(state / "empty.txt", folder + "/session-20000101-000000-3.txt");
    writeFile(state / "empty.txt", "");
    writeFile(folder + "/.pending-session-1-1", "");  // left by a session killed as it started
    if (::geteuid() == 0) {
        writeFile(folder + "/session-20000101-000000-4.txt", "CREATE TABLE y ( id INTEGER ) ;\n");
        ASSERT_EQ(::chown((folder + "/session-20000101-000000-4.txt").c_str(), kNobody, kNobody),
                  0);
    }
    {
        RecoveryFile recovery;
        ASSERT_EQ(recovery.start(folder).note, "");
        EXPECT_TRUE(recovery.leftBehind().empty());
        recovery.finish();
    }
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder + "/session-20000101-000000-1.txt")));
    EXPECT_TRUE(fs::is_symlink(folder + "/session-20000101-000000-2.txt"));
    EXPECT_TRUE(fs::is_symlink(folder + "/session-20000101-000000-3.txt"));
    EXPECT_TRUE(fs::exists(state / "empty.txt"));
    EXPECT_FALSE(fs::exists(folder + "/.pending-session-1-1"));
    EXPECT_EQ(readFile(state / "target.txt"), "CREATE TABLE x ( id INTEGER ) ;\n");

    ::chmod(folder.c_str(), 0777);
    RecoveryFile shared;
    FileProblem problem = shared.start(folder);
    EXPECT_NE(problem.note.find(folder + ": no recovery file"), std::string::npos) << problem.note;
    EXPECT_TRUE(problem.note.ends_with("): other users may write it")) << problem.note;
    EXPECT_EQ(problem.error, 0);
    shared.record("CREATE TABLE t ( id INTEGER ) ;");
    shared.finish();
    if (::geteuid() == 0) {
        ::chmod(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        RecoveryFile others;
        EXPECT_TRUE(others.start(folder).note.ends_with("): it belongs to another user"));
    } else {
        // A folder of this user's that it may not read: the system's reason.
        ::chmod(folder.c_str(), 0);
        RecoveryFile unreadable;
        EXPECT_EQ(unreadable.start(folder).error, EACCES);
        ::chmod(folder.c_str(), 0700);
    }
}

TEST(RecoveryFile, OpenNameIsOneToken) {
    EXPECT_EQ(RecoveryFile::openName("/home/a/.local/state/dbms/session-1.txt"),
              "/home/a/.local/state/dbms/session-1");
    TempFolder folder;
    fs::create_directories(folder / "st ate/dbms");
    fs::create_directories(folder / "st ate/work");
    std::error_code ignored;
    fs::path before = fs::current_path();
    fs::current_path(folder / "st ate/work");
    EXPECT_EQ(RecoveryFile::openName(folder / "st ate/dbms/session-1.txt"), "../dbms/session-1");
    fs::current_path(folder.path());
    EXPECT_EQ(RecoveryFile::openName(folder / "st ate/dbms/session-1.txt"), "");
    fs::current_path(before);
}

TEST(RecoveryFile, UnusableFolderGivesOneProblem) {
    TempFolder state;
    writeFile(state / "file", "");
    RecoveryFile recovery;
    FileProblem problem = recovery.start(state / "file/dbms");
    EXPECT_NE(problem.note.find("file/dbms"), std::string::npos) << problem.note;
    EXPECT_EQ(problem.error, ENOTDIR);
    recovery.record("CREATE TABLE t ( id INTEGER ) ;");  // silent
    recovery.sync();
    recovery.finish();
}

}  // namespace
