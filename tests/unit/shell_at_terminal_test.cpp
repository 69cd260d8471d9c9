// What the shell adds at a terminal: SHOW's grid, the settings and their
// file, Tab on the lines of the dot commands, .help as each front end has it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db_engine.h"
#include "output_capture.h"
#include "shell/dot_commands.h"
#include "shell/dot_completion.h"
#include "shell/terminal/settings_file.h"
#include "store/grid_display.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The relation is built column by column: cells at the same position form one tuple, so both loops
// must add the same number of cells. Here position 0 gives "Mister Tom" and 7. The third name is
// empty to show how a blank cell is padded.
Relation pets() {
    Attribute name("name", "VARCHAR", true, 12);
    Attribute age("age", "INTEGER", false);
    for (const char* n : {"Mister Tom", "Rex", ""}) {
        name.addCell(n);
    }
    for (const char* a : {"7", "12", "3"}) {
        age.addCell(a);
    }
    return Relation("pets", {name, age});
}

// Draws the grid into a capture and returns its text. The tests pass width 0 for lines left whole,
// and a positive width for lines cut to that many characters.
std::string grid(const Relation& relation, std::size_t width) {
    CapturedOutput output;
    displayGrid(relation, width);
    return output.take();
}

TEST(Grid, OneTupleALinePaddedToTheColumns) {
    // A column is as wide as its longest entry, headings included: "VARCHAR(12)" has 11 characters
    // against 10 in "Mister Tom", and "INTEGER" sets 7 for the ages. Text is padded on the right,
    // integers on the left.
    EXPECT_EQ(grid(pets(), 0),
              "pets (3 tuples)\n"
              "+-------------+---------+\n"
              "| name        | age     |\n"
              "| VARCHAR(12) | INTEGER |\n"
              "+-------------+---------+\n"
              "| Mister Tom  |       7 |\n"
              "| Rex         |      12 |\n"
              "|             |       3 |\n"
              "+-------------+---------+\n");
    // Without attributes there is no column to draw, so the title line stands alone, with no
    // borders.
    EXPECT_EQ(grid(Relation("TEMP"), 0), "TEMP (0 tuples, no attributes)\n");
}

TEST(Grid, WidthCountsCharactersAndLongLinesAreCut) {
    Attribute city("city", "VARCHAR", false, 10);
    // In UTF-8 this name is 7 bytes but 6 characters. Padding by bytes would leave the right
    // border one column short on its line.
    city.addCell("Zürich");
    city.addCell("a\tb");  // a tab would move the cursor: shown as a blank
    Relation places("places", {city});
    EXPECT_EQ(grid(places, 0),
              "places (2 tuples)\n"
              "+-------------+\n"
              "| city        |\n"
              "| VARCHAR(10) |\n"
              "+-------------+\n"
              "| Zürich      |\n"
              "| a b         |\n"
              "+-------------+\n");
    // Cut to 12 characters: 11 of the line, then the marker.
    std::istringstream lines(grid(pets(), 12));
    std::vector<std::string> cut;
    for (std::string line; std::getline(lines, line);) {
        cut.push_back(line);
    }
    // Title, three borders, two heading lines and three tuples make 9. The check is an ASSERT
    // because the lines below index into the vector.
    ASSERT_EQ(cut.size(), 9u);
    EXPECT_EQ(cut[0], "pets (3 tup>");
    EXPECT_EQ(cut[2], "| name     >");
    EXPECT_EQ(cut[5], "| Mister To>");
    EXPECT_EQ(displayWidth("Zürich"), 6u);
}

TEST(Settings, ReadsTheFourSettingsAndNothingElse) {
    // One object takes all the reads that succeed, so the checks at the end also show that reading
    // one setting leaves the earlier ones in place.
    ShellSettings settings;
    EXPECT_EQ(settings.read(".mode table"), ShellSettings::Name::Mode);
    EXPECT_EQ(settings.layout, ShowLayout::Grid);
    // Blanks before, between and after the words do not matter, while the loop below shows that
    // letter case and extra words do.
    EXPECT_EQ(settings.read("  .traces   off "), ShellSettings::Name::Traces);
    EXPECT_FALSE(settings.traces);
    EXPECT_EQ(settings.read(".notes off"), ShellSettings::Name::Notes);
    EXPECT_FALSE(settings.notes);
    EXPECT_EQ(settings.read(".algebra course"), ShellSettings::Name::Algebra);
    EXPECT_EQ(settings.algebra, Algebra::Course);
    EXPECT_EQ(settings.line(ShellSettings::Name::Algebra), ".algebra course");
    for (const char* line : {".mode", ".mode wide", ".notes on please", ".Mode table", "mode table",
                             ".help", "", ".algebra courses"}) {
        // A fresh object for each line: a refused line must leave notes and traces on, as they
        // start out.
        ShellSettings unchanged;
        EXPECT_FALSE(unchanged.read(line)) << line;
        EXPECT_TRUE(unchanged.notes && unchanged.traces) << line;
    }
    // The word in the line is "table" though the layout is called Grid; line() gives back the form
    // that read() accepts.
    EXPECT_EQ(settings.line(ShellSettings::Name::Mode), ".mode table");
    EXPECT_EQ(settings.line(ShellSettings::Name::Traces), ".traces off");
}

TEST(Settings, TheFileKeepsOtherLinesAndOneLineASetting) {
    TempFolder folder;
    std::string path = folder / "rc";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before load() reads it.
    std::ofstream(path) << "# mine\n.mode table\n.mode columns\nnonsense\n";
    SettingsFile file(path);
    ShellSettings settings;
    std::vector<std::string> notes = file.load(settings);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "dbms: " + path +
                            ", line 4: not a setting (.mode table|columns, .traces on|off, "
                            ".notes on|off, .algebra course|spec), left out: nonsense");
    EXPECT_EQ(settings.layout, ShowLayout::Columns);  // the last line of it wins
    // read() changes the settings in memory; the file follows when keep() is called for that name.
    settings.read(".mode table");
    settings.read(".notes off");
    ASSERT_TRUE(file.keep(ShellSettings::Name::Mode, settings));
    ASSERT_TRUE(file.keep(ShellSettings::Name::Notes, settings));
    std::ifstream in(path);
    std::stringstream kept;
    kept << in.rdbuf();
    // The two .mode lines became one, .notes had no line and was added at the end, and the comment
    // and the unknown line were left alone.
    EXPECT_EQ(kept.str(), "# mine\n.mode table\nnonsense\n.notes off\n");
}

TEST(Settings, LocationFromTheEnvironment) {
    const char* rc = std::getenv("DBMS_RC");
    // Copied because the calls below change the variable, after which the pointer from getenv may
    // no longer hold the old text. From then on rc just tells whether it was set.
    std::string saved = rc != nullptr ? rc : "";
    ::setenv("DBMS_RC", "", 1);
    // Set but empty means no settings file at all, unlike unset, which falls back to the home
    // folder.
    EXPECT_FALSE(SettingsFile::location());
    ::setenv("DBMS_RC", "/elsewhere/rc", 1);
    EXPECT_EQ(SettingsFile::location(), "/elsewhere/rc");
    ::unsetenv("DBMS_RC");
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        // value_or turns a missing location into a failed comparison instead of an access to an
        // empty optional.
        EXPECT_EQ(SettingsFile::location().value_or("").ends_with("/.dbmsrc"), true);
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (rc != nullptr) {
        ::setenv("DBMS_RC", saved.c_str(), 1);
    }
}

TEST(DotCompletion, CommandsTheirWordsAndTheLanguageAfterThem) {
    DBEngine engine;
    // Gives the completion a table and an attribute to offer, so that candidates from the
    // catalogue can be told from fixed words.
    engine.createTable("Food", {Attribute("Lunch", "VARCHAR", false)});
    using List = std::vector<std::string>;
    struct Case {
        const char* line;  // '|' marks the cursor
        List candidates;
        // Byte offset in the line once the mark is removed. In ".sql project ( L| ) Food" the word
        // L starts at 15, after 5 bytes of ".sql ", 8 of "project " and 2 of "( ".
        std::size_t wordStart;
    };
    // Text after the cursor matters too: Lunch is offered for L where Food follows the
    // parenthesis. Where nothing fits, the list is empty but the word start is still given.
    const Case cases[] = {
        {".|",
         {".algebra", ".explain", ".export", ".help", ".mode", ".new", ".notes", ".quit", ".sql",
          ".tables", ".traces"},
         0},
        {".algebra |", {"course", "spec"}, 9},
        {".help di|", {"divide"}, 6},
        {".sql project ( L| ) Food", {"Lunch"}, 15},
        {".ex|", {".explain", ".export"}, 0},
        {".mode |", {"columns", "table"}, 6},
        {".notes o|", {"off", "on"}, 7},
        {".help .m|", {".mode"}, 6},
        {".help se|", {"select"}, 6},
        {".tables |", {}, 8},
        {".mode table |", {}, 12},
        // A statement after .explain, an expression after .export.
        {".explain SH|", {"SHOW"}, 9},
        {".explain x <- select ( L| ) Food ;", {"Lunch"}, 23},
        {".export F|", {"Food"}, 8},
        {".export project ( L| ) Food f.csv", {"Lunch"}, 18},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // The mark's position becomes the cursor, and erasing it keeps later offsets true. Each
        // line needs a mark, since erase throws when given npos.
        std::size_t cursor = line.find('|');
        line.erase(cursor, 1);
        Completion found = completeDotCommand(line, cursor, engine);
        EXPECT_EQ(found.candidates, c.candidates) << c.line;
        EXPECT_EQ(found.wordStart, c.wordStart) << c.line;
        // The prefix is what is already typed of the word: "di" for ".help di|", and empty for
        // ".mode |", where word start and cursor are both 6.
        EXPECT_EQ(found.prefix, line.substr(found.wordStart, cursor - found.wordStart)) << c.line;
    }
}

// .help tells what holds where it runs: the keys, where settings are kept,
// what .export makes; every other entry is the same in both.
TEST(DotCommands, HelpSpeaksOfTheFrontEndThatRunsIt) {
    struct Case {
        FrontEnd frontEnd;
        const char* line;
        // Parts are matched byte for byte, so a line break inside one also fixes where the help
        // text wraps.
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    const Case cases[] = {
        {FrontEnd::Terminal,
         ".help",
         {"Shell commands, at the terminal only:", "Ctrl-R reach the lines typed before",
          "Ctrl-D ends the session.", "\n.help WORD tells more of one"},
         {"console", "Stop", "Escape"}},
        {FrontEnd::WebPage,
         ".help",
         {"Shell commands, typed in the console", "Up and Down\nreach the lines typed before",
          "Stop abandons a running statement", "Escape, then Tab,\nleaves the input",
          "\n.help WORD tells more of one", "  .explain STATEMENT"},
         {"terminal", "Ctrl-"}},
        {FrontEnd::Terminal, ".help .mode", {"cut to the window's width", "settings file"}, {}},
        {FrontEnd::WebPage, ".help mode", {"Kept in this browser."}, {"window", "settings file"}},
        {FrontEnd::Terminal, ".help .notes", {"Kept in the settings file."}, {"browser"}},
        {FrontEnd::WebPage, ".help .traces", {"Kept in this\n  browser."}, {"settings file"}},
        {FrontEnd::WebPage, ".help algebra", {"Kept in this browser;"}, {"settings file"}},
        {FrontEnd::Terminal, ".help .export", {"to a CSV file.\n"}, {"download"}},
        {FrontEnd::WebPage, ".help .export", {"the browser\n  downloads"}, {}},
        {FrontEnd::WebPage, ".help select", {"name <- select ( attribute operator value )"}, {}},
        {FrontEnd::Terminal, ".help save", {"to name.txt (not SHOW"}, {"browser"}},
        {FrontEnd::WebPage, ".help SAVE", {"kept in this browser", "under Saved scripts"}, {}},
        {FrontEnd::WebPage, ".help open", {"saved in this\n  browser or uploaded"}, {}},
    };
    for (const Case& c : cases) {
        RunSettings settings;
        // Set before the engine is built, because the engine receives the settings in its
        // constructor and DotCommands is handed nothing else that names the front end.
        settings.frontEnd = c.frontEnd;
        DBEngine engine(settings);
        ShellSettings shell;
        DotCommands commands(engine, shell, std::nullopt, false, "docs");
        // A new capture for each case, so text from one front end cannot satisfy or spoil the
        // checks of the next.
        CapturedOutput output;
        commands.run(c.line);
        std::string said = output.take();
        for (const char* part : c.says) {
            EXPECT_NE(said.find(part), std::string::npos) << c.line << " lacks: " << part << '\n'
                                                          << said;
        }
        // These words belong to the other front end, such as "Ctrl-" on the web page; an empty
        // list checks nothing.
        for (const char* part : c.never) {
            EXPECT_EQ(said.find(part), std::string::npos) << c.line << " has: " << part << '\n'
                                                          << said;
        }
    }
}

}  // namespace
