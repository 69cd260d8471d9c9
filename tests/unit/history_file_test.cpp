// The lasting history file: which lines it keeps, where it lives, how it
// is cut, and the places it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/command_text.h"
#include "shell/terminal/history_file.h"
#include "temp_folder.h"
#include "terminal_files.h"

namespace {

namespace fs = std::filesystem;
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
}  // namespace
