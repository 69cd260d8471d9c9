// The line runner: how each kind of line ends, as a value, under both error
// policies, with the script line where a replay stopped and the failures a
// statement reported and went past.
#include "shell/line_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/sample_catalogue.h"
#include "store/messages.h"
#include "support/failing_new.h"
#include "unit/output_capture.h"

namespace fs = std::filesystem;

namespace {

// Scripts for the replays, in a folder of their own.
class Scripts {
  public:
    Scripts() {
        std::string pattern = (fs::temp_directory_path() / "dbms-runner-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        write("fatal",
              "CREATE TABLE t ( a INTEGER ) ;\nnonsense ;\nCREATE TABLE u ( a INTEGER ) ;\n");
        write("exits", "CREATE TABLE t ( a INTEGER ) ;\nEXIT ;\n");
        write("outer", "CREATE TABLE t ( a INTEGER ) ;\nOPEN " + folder_ + "/inner ;\n");
        write("inner", "\nx <- project a t ;\n");
        write("nest", "CREATE TABLE n ( a INTEGER ) ;\nOPEN " + folder_ + "/missing ;\n");
        write("saves", "CREATE TABLE s ( a INTEGER ) ;\nSAVE " + folder_ + "/saved ;\n");
    }
    ~Scripts() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Scripts(const Scripts&) = delete;
    Scripts& operator=(const Scripts&) = delete;

    // The script NAME as OPEN names it, and as its file.
    std::string name(const std::string& script) const { return folder_ + "/" + script; }
    std::string file(const std::string& script) const { return name(script) + ".txt"; }

  private:
    void write(const std::string& script, const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a replay reads it.
        std::ofstream(file(script)) << text;
    }
    std::string folder_;
};

RunSettings settingsFor(ErrorPolicy policy) {
    RunSettings settings;
    settings.errorPolicy = policy;
    return settings;
}

// Rows of the table fill this by position, so the order of the fields must match the order of the
// values in each row.
struct Expected {
    LineEnd end;
    bool endsRun;
    int status;
    bool logged;
    std::string message;
    std::string placeFile;  // script name, without the folder and ".txt"; empty: none
    std::size_t placeLine;
    std::string reported;  // empty: none
    // Set when a script could not be read. Such a failure fills `reported` as well, whereas an
    // unknown relation fills `reported` alone.
    bool fileFailure;
};

struct Case {
    const char* what;
    ErrorPolicy policy;
    std::string line;  // "@NAME" stands for the folder of the scripts and NAME
    Expected expected;
};

}  // namespace

TEST(LineRunner, EachEndingIsAnOutcome) {
    Scripts scripts;
    const std::string missingSemicolon(msg::kMissingSemicolon);
    const std::string notACommand(msg::kNotACommand);
    const std::string noRelation(msg::kNoSuchRelation);
    // The same text is run under both policies to show what they change: `nonsense ;` ends the run
    // with status 1 under EndRun, but under AbandonLine it is Fatal with status 0 and the run goes
    // on. Inside a script under AbandonLine the fatal line does not surface in the outcome: the
    // OPEN counts as Ran, with no place and nothing reported.
    const std::vector<Case> cases = {
        {"a query",
         ErrorPolicy::EndRun,
         "x <- Food + Food ;",
         {LineEnd::Ran, false, 0, true, "", "", 0, "", false}},
        {"no final ;",
         ErrorPolicy::EndRun,
         "x <- Food + Food",
         {LineEnd::Refused, false, 0, true, missingSemicolon, "", 0, "", false}},
        {"a refusal",
         ErrorPolicy::EndRun,
         "x <- select ( Lunch ) Food ;",
         {LineEnd::Refused, false, 0, true, std::string(msg::kShortCondition), "", 0, "", false}},
        {"fatal, piped",
         ErrorPolicy::EndRun,
         "nonsense ;",
         {LineEnd::Fatal, true, 1, true, notACommand, "", 0, "", false}},
        {"fatal, typed",
         ErrorPolicy::AbandonLine,
         "nonsense ;",
         {LineEnd::Fatal, false, 0, false, notACommand, "", 0, "", false}},
        {"EXIT",
         ErrorPolicy::EndRun,
         "EXIT ;",
         {LineEnd::SessionEnded, true, 0, true, "", "", 0, "", false}},
        {"a failure reported on the way",
         ErrorPolicy::EndRun,
         "x <- ( nothing + Food ) ;",
         {LineEnd::Ran, false, 0, true, "", "", 0, noRelation, false}},
        {"fatal line of a script, piped",
         ErrorPolicy::EndRun,
         "OPEN @fatal ;",
         {LineEnd::Fatal, true, 1, true, notACommand, "fatal", 2, "", false}},
        {"fatal line of a script, typed",
         ErrorPolicy::AbandonLine,
         "OPEN @fatal ;",
         {LineEnd::Ran, false, 0, true, "", "", 0, "", false}},
        {"EXIT in a script",
         ErrorPolicy::AbandonLine,
         "OPEN @exits ;",
         {LineEnd::SessionEnded, true, 0, true, "", "exits", 2, "", false}},
        {"fatal line of a script a script opens",
         ErrorPolicy::EndRun,
         "OPEN @outer ;",
         {LineEnd::Fatal, true, 1, true, std::string(msg::kProjectionSyntax), "inner", 2, "",
          false}},
        {"a script a script opens is missing",
         ErrorPolicy::EndRun,
         "OPEN @nest ;",
         {LineEnd::Ran, false, 0, true, "", "", 0,
          "Failure to open: could not read " + scripts.file("missing") + ".", true}},
        {"the script is missing",
         ErrorPolicy::EndRun,
         "OPEN @missing ;",
         {LineEnd::Ran, false, 0, true, "", "", 0,
          "Failure to open: could not read " + scripts.file("missing") + ".", true}},
    };
    CapturedOutput captured;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DBEngine engine(settingsFor(c.policy));
        loadSampleCatalogue(engine);
        std::string line = c.line;
        // For `OPEN @fatal ;` `at` is 5 and `end` is 11, so the five characters from 6 on are the
        // name, and the six from 5 on are replaced by its path in the temporary folder.
        if (std::size_t at = line.find('@'); at != std::string::npos) {
            std::size_t end = line.find(' ', at);
            line.replace(at, end - at, scripts.name(line.substr(at + 1, end - at - 1)));
        }
        // The size before the run is the index this line's entry would take. Looking there, and
        // not at the last entry, keeps the check right whatever is logged after it.
        std::size_t logged = engine.commandLog().size();
        LineOutcome outcome = runLine(line, engine);
        const Expected& want = c.expected;
        EXPECT_EQ(outcome.end, want.end);
        EXPECT_EQ(outcome.endsRun, want.endsRun);
        EXPECT_EQ(outcome.status, want.status);
        EXPECT_EQ(outcome.logged, want.logged);
        // Checks the flag against the log both ways: a line said to be dropped must not be found
        // there either. The size is compared first so that the index stays in range when nothing
        // was added.
        EXPECT_EQ(outcome.logged,
                  engine.commandLog().size() > logged && engine.commandLog()[logged] == line);
        EXPECT_EQ(outcome.message, want.message);
        EXPECT_EQ(outcome.place.file, want.placeFile.empty() ? "" : scripts.file(want.placeFile));
        EXPECT_EQ(outcome.place.lineNumber, want.placeLine);
        EXPECT_EQ(outcome.reported ? outcome.reported->message : "", want.reported);
        EXPECT_EQ(outcome.fileFailure.has_value(), want.fileFailure);
    }
    captured.take();
}

// The place of a failure reported inside a replay is the script line that
// printed it, and the line's text comes with it.
TEST(LineRunner, ReportsCarryTheirScriptLine) {
    Scripts scripts;
    CapturedOutput captured;
    DBEngine engine(settingsFor(ErrorPolicy::EndRun));
    LineOutcome outcome = runLine("OPEN " + scripts.name("nest") + " ;", engine);
    ASSERT_TRUE(outcome.fileFailure);
    // The place is the OPEN in `nest` that failed, not the file it could not read.
    EXPECT_EQ(outcome.fileFailure->place.file, scripts.file("nest"));
    EXPECT_EQ(outcome.fileFailure->place.lineNumber, 2u);
    EXPECT_EQ(outcome.fileFailure->place.line, "OPEN " + scripts.name("missing") + " ;");
    EXPECT_TRUE(engine.findRelation("n") != nullptr);  // the replay went on past it
    captured.take();
}

// The engine's listener hears every line that starts, may pass over one,
// and hears of those that completed and stay in the log.
TEST(LineRunner, TheListenerHearsEachLine) {
    // Answering false from `starting` keeps the line from being run, yet the line still counts as
    // completed, as the expected list below shows.
    struct Listener final : LineListener {
        std::vector<std::string> started;
        bool starting(std::string_view line) override {
            started.emplace_back(line);
            return line != "CREATE TABLE skipped ( a INTEGER ) ;";
        }
        void completed(std::string_view line) override { completedLines.emplace_back(line); }
        std::vector<std::string> completedLines;
    };
    Listener listener;
    CapturedOutput captured;
    DBEngine engine(RunSettings{ErrorPolicy::AbandonLine, &listener, false});
    // One line for each way through: passed over, fatal, refused for its missing semicolon, and
    // run. Under AbandonLine the fatal line leaves the log, so it is started but not completed;
    // the refused one stays and is completed.
    for (const char* line : {"CREATE TABLE skipped ( a INTEGER ) ;", "nonsense ;", "x <- Food",
                             "CREATE TABLE kept ( a INTEGER ) ;"}) {
        runLine(line, engine);
    }
    EXPECT_EQ(listener.started.size(), 4u);
    EXPECT_EQ(listener.completedLines,
              (std::vector<std::string>{"CREATE TABLE skipped ( a INTEGER ) ;", "x <- Food",
                                        "CREATE TABLE kept ( a INTEGER ) ;"}));
    EXPECT_EQ(engine.findRelation("skipped"), nullptr);
    EXPECT_NE(engine.findRelation("kept"), nullptr);
    captured.take();
}

// Each statement says what it acted on, as its handler saw it: the lines an
// OPEN replays do not speak for it, but the scripts their SAVEs wrote count.
TEST(LineRunner, TheOutcomeSaysWhatTheStatementActedOn) {
    using Statement = ActedOn::Statement;
    struct Acted {
        Statement statement;
        std::string relation;
        std::string scriptName;  // "@NAME" as in Case
        std::string opened;      // the script OPEN replayed, by its name; empty: none
        std::size_t lines;
        bool toEnd;
        std::vector<std::string> written;  // scripts, by their names
    };
    struct ActedCase {
        std::string line;
        Acted acted;
    };
    Scripts scripts;
    const std::vector<ActedCase> cases = {
        {"x <- Food + Food ;", {Statement::Query, "x", "", "", 0, false, {}}},
        {"CREATE TABLE t ( a INTEGER ) PRIMARY KEY ( a ) ;",
         {Statement::Create, "t", "", "", 0, false, {}}},
        // A name that names nothing is still the statement's target.
        {"INSERT INTO nothing VALUES FROM ( 1 ) ;",
         {Statement::Insert, "nothing", "", "", 0, false, {}}},
        {"UPDATE Food SET ( Lunch = \"Soup\" ) ;",
         {Statement::Update, "Food", "", "", 0, false, {}}},
        {"DELETE FROM Food WHERE ( Lunch == \"Pizza\" ) ;",
         {Statement::Delete, "Food", "", "", 0, false, {}}},
        {"CLOSE MoarFood ;", {Statement::Close, "MoarFood", "", "", 0, false, {}}},
        {"SHOW Food ;", {Statement::Show, "Food", "", "", 0, false, {}}},
        {"SHOW ( Food * MoarFood ) ;", {Statement::Show, "", "", "", 0, false, {}}},
        {"SAVE @here ;", {Statement::Save, "", "@here", "", 0, false, {"here"}}},
        // The inner OPEN of `outer` does not take the outer one's place; its
        // fatal line ends the run, so the outer replay stops at its line 2.
        {"OPEN @outer ;", {Statement::Open, "", "@outer", "outer", 2, false, {}}},
        {"OPEN @saves ;", {Statement::Open, "", "@saves", "saves", 2, true, {"saved"}}},
        {"OPEN @missing ;", {Statement::Open, "", "@missing", "", 0, false, {}}},
        {"OPEN @fatal ;", {Statement::Open, "", "@fatal", "fatal", 2, false, {}}},
        {"nonsense ;", {Statement::None, "", "", "", 0, false, {}}},
    };
    auto named = [&scripts](std::string text) {
        if (std::size_t at = text.find('@'); at != std::string::npos) {
            std::size_t end = text.find(' ', at);
            end = end == std::string::npos ? text.size() : end;
            text.replace(at, end - at, scripts.name(text.substr(at + 1, end - at - 1)));
        }
        return text;
    };
    CapturedOutput captured;
    for (const ActedCase& c : cases) {
        SCOPED_TRACE(c.line);
        DBEngine engine(settingsFor(ErrorPolicy::EndRun));
        loadSampleCatalogue(engine);
        const ActedOn acted = runLine(named(c.line), engine).acted;
        const Acted& want = c.acted;
        EXPECT_EQ(acted.statement, want.statement);
        EXPECT_EQ(acted.relation, want.relation);
        EXPECT_EQ(acted.scriptName, named(want.scriptName));
        EXPECT_EQ(acted.scriptPath,
                  want.opened.empty() ? "" : fs::canonical(scripts.file(want.opened)).string());
        EXPECT_EQ(acted.linesReplayed, want.lines);
        EXPECT_EQ(acted.replayedToEnd, want.toEnd);
        std::vector<std::string> written;
        for (const std::string& script : want.written) {
            written.push_back(scripts.file(script));
        }
        EXPECT_EQ(acted.written, written);
        // The next line starts afresh.
        EXPECT_EQ(runLine("EXIT", engine).acted.statement, Statement::None);
    }
    captured.take();
}

// Memory that runs out while a line is logged or run: the memory message is
// printed once, the line leaves the log, and the engine goes on.
TEST(LineRunner, OutOfMemoryIsAnOutcome) {
    CapturedOutput captured;
    DBEngine engine(settingsFor(ErrorPolicy::EndRun));
    loadSampleCatalogue(engine);
    // Empties the capture, so the comparison at the end sees just what the failing line prints.
    captured.take();
    // Lives outside the block below so that the result can be checked after the failing
    // allocations are over; the checks themselves need memory.
    LineOutcome outcome;
    {
        failing_new::Armed armed(0);
        outcome = runLine("x <- Food * MoarFood ;", engine);
    }
    EXPECT_EQ(outcome.end, LineEnd::OutOfMemory);
    EXPECT_FALSE(outcome.logged);
    EXPECT_FALSE(outcome.endsRun);
    EXPECT_EQ(engine.commandLog().size(), 0u);
    EXPECT_EQ(captured.take(), std::string(msg::kOutOfMemory) + "\n");
    EXPECT_EQ(runLine("y <- Food * MoarFood ;", engine).end, LineEnd::Ran);
    captured.take();
}

// What a new session would lose: the lines given at the top since the last
// SAVE that wrote its file, less those a script leaves out. A replayed
// script's lines are in its file already; a line abandoned at a terminal is
// in no script.
TEST(LineRunner, UnsavedLinesAreTheTopLinesSinceTheLastSave) {
    Scripts scripts;
    CapturedOutput captured;
    DBEngine engine(settingsFor(ErrorPolicy::AbandonLine));
    loadSampleCatalogue(engine);
    const struct {
        std::string line;
        std::size_t unsaved;
    } steps[] = {
        {"OPEN " + scripts.name("nest") + " ;", 0},
        {"SHOW n ;", 0},
        {"CREATE TABLE t ( a INTEGER ) ;", 1},
        {"nonsense ;", 1},
        {"CLOSE n ;", 2},
        {"x <- t + t", 3},
        {"SAVE " + scripts.name("saved") + " ;", 0},
        {"y <- t + t ;", 1},
        {"SAVE " + scripts.name("no/such/folder") + " ;", 1},
        {"OPEN " + scripts.name("saved") + " ;", 1},
    };
    for (const auto& step : steps) {
        runLine(step.line, engine);
        EXPECT_EQ(engine.unsavedLines(), step.unsaved) << step.line;
    }
    // A new session in the same engine: nothing of the old one is left, and
    // the listener hears of it.
    struct Listener final : LineListener {
        void logEmptied() override { ++emptied; }
        int emptied = 0;
    } listener;
    engine.settings().listener = &listener;
    engine.startAfresh();
    EXPECT_EQ(listener.emptied, 1);
    EXPECT_EQ(engine.unsavedLines(), 0u);
    EXPECT_EQ(engine.commandLog().size(), 0u);
    EXPECT_EQ(engine.findRelation("t"), nullptr);
    EXPECT_EQ(engine.findRelation("Food"), nullptr);
    EXPECT_FALSE(engine.fileFailureReported());
    loadSampleCatalogue(engine);
    EXPECT_EQ(runLine("z <- Food + Food ;", engine).end, LineEnd::Ran);
    EXPECT_EQ(engine.unsavedLines(), 1u);
    engine.settings().listener = nullptr;
    captured.take();
}
