// The recovery file of a terminal session: what it holds, the files of
// ended sessions it announces and removes, and the places it refuses.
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
#include "engine/db_engine.h"
#include "output_capture.h"
#include "shell/line_runner.h"
#include "shell/terminal/recovery_file.h"
#include "temp_folder.h"
#include "terminal_files.h"

namespace {

namespace fs = std::filesystem;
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
    // What the outcome of an OPEN of `path` says it replayed.
    auto opened = [](const std::string& path, std::size_t lines, bool toEnd) {
        LineOutcome outcome;
        outcome.acted.statement = ActedOn::Statement::Open;
        outcome.acted.scriptPath = fs::canonical(path).string();
        outcome.acted.linesReplayed = lines;
        outcome.acted.replayedToEnd = toEnd;
        return outcome;
    };
    later.typedLineStarts();  // a line of the two abandoned
    later.record("CREATE TABLE t ( id INTEGER ) ;");
    later.typedLineEnded(opened(orphan, 2, true));
    later.typedLineStarts();  // interrupted after both
    later.record("CREATE TABLE t ( id INTEGER ) ;");
    later.record("INSERT INTO t VALUES FROM ( 1 ) ;");
    later.typedLineEnded(opened(orphan, 2, false));
    writeFile(state / "elsewhere.txt", "");
    later.typedLineStarts();  // another file
    later.record("CREATE TABLE t ( id INTEGER ) ;");
    later.record("INSERT INTO t VALUES FROM ( 1 ) ;");
    later.typedLineEnded(opened(state / "elsewhere.txt", 2, true));
    later.finish();
    EXPECT_TRUE(fs::exists(orphan));

    RecoveryFile last;
    ASSERT_EQ(last.start(folder).note, "");
    ASSERT_EQ(last.leftBehind(), std::vector<std::string>{orphan});
    last.typedLineStarts();
    last.record("CREATE TABLE t ( id INTEGER ) ;");
    last.record("INSERT INTO t VALUES FROM ( 1 ) ;");
    last.typedLineEnded(opened(orphan, 2, true));
    last.finish();
    EXPECT_TRUE(fs::is_empty(folder));
}

// What the line runner reports as completed, less what scripts leave out, is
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
