// The texts of the shell's own commands (dot_commands.h) and of .help. The
// catalogue of messages (docs/messages.md) lists the messages among them
// under "At the terminal".
#pragma once

#include <string_view>

#include "store/message_template.h"

// The shell's own commands (the dot commands).
namespace msg {
// The word.
inline constexpr Template<1> kNotAShellCommand = "Not a shell command: {}; type .help";
// The command's form.
inline constexpr Template<1> kDotUsage = "Usage: {}";
// .help WORD for a word it has no entry for.
inline constexpr Template<1> kNoHelp =
    "No help on {}; .help lists the statements and the shell commands.";
// No {} stands in it, so it is a plain string_view. The number in each Template<N> of this header
// is the count of {} in its text, and the two have to change together.
inline constexpr std::string_view kNoRelations = "No relations.";
// .tables: after a relation whose name an older one has.
inline constexpr std::string_view kShadowed =
    " (an older relation has this name: lookups find that one)";
// A setting changed at the prompt that could not be kept: where it would be.
inline constexpr Template<1> kNotKept =
    "The setting holds for this session only: could not write {}.";
// The refusal names the command that lifts it. The form .algebra course is also spelled out in
// kShellCommands and in the .algebra entries, so a change of that form has to reach all of them.
inline constexpr std::string_view kSqlNeedsCourse =
    "SQL is written for the course algebra: .algebra course first.";
// .explain runs the statement in an engine of its own, on copies of the session's relations. A
// SAVE run there would write the scratch engine's log, not what the session typed, over the script
// of that name.
inline constexpr std::string_view kExplainNoSave =
    "SAVE is not explained: .explain changes nothing, and SAVE would write a file.";
// .export: the tuple count and the file.
inline constexpr Template<2> kExported = "Exported {} tuples to {}.";
// For a count of 1, as in "Exported 1 tuple to old.csv."; 0 and 2 take kExported. Both texts have
// the count first and the file second, so the same two arguments fit either.
inline constexpr Template<2> kExportedOne = "Exported {} tuple to {}.";
// .export refusals: the expression, or the message that ended it, or the file.
inline constexpr Template<1> kExportNoRelation = "Nothing exported: no relation is named {}.";
// Told apart from kExportNoRelation: here the relation was found or computed, but it has no
// columns to write. The full stop comes after {}, so what fills it must not bring one of its own.
inline constexpr Template<1> kExportNoAttributes =
    "Nothing exported: the relation has no attributes: {}.";
// No full stop follows {}, unlike in the refusals around it: the filling is the message that ended
// the expression, which keeps its own punctuation.
inline constexpr Template<1> kExportFailed = "Nothing exported: the expression failed: {}";
// The file and why: one of the three below, or the system's reason.
inline constexpr Template<2> kExportNotWritten = "Nothing exported: could not write {}: {}.";
// A fragment, in lower case and without a full stop, because it fills the second {} of
// kExportNotWritten. With the file old.csv the whole reads "Nothing exported: could not write
// old.csv: it is a folder."
inline constexpr std::string_view kExportIsFolder = "it is a folder";
// Fills the same place as kExportIsFolder. A folder is no regular file either, so the choice
// between the two has to test for the folder first, or a folder would be described as a FIFO or a
// device.
inline constexpr std::string_view kExportNotRegular =
    "it is no regular file (a FIFO or a device), which .export does not replace";
// Also a fragment for kExportNotWritten. The sentence around it opens with "Nothing exported", so
// a file that cannot be relied on to last counts as a failed export, not as a finished one with a
// warning.
inline constexpr std::string_view kExportNotKept = "it could not be made to last";
// .new with work unsaved asks first, with how many lines SAVE would keep;
// then says what it did.
inline constexpr Template<1> kNewAsk =
    "{} lines typed since the last SAVE are not saved; drop them? (y/n) ";
// The question for a count of 1. Verb and pronoun change along with the noun ("is", "it"), which
// is why the whole sentence is written twice. Both forms end in a blank and no line break, so the
// answer is typed on the same line.
inline constexpr Template<1> kNewAskOne =
    "{} line typed since the last SAVE is not saved; drop it? (y/n) ";
// What .new says when the work is kept. The SAVE in it is written as the language reads it, with a
// blank before the semicolon, so that it can be typed as it stands once name is replaced.
inline constexpr std::string_view kNewNotStarted =
    "Nothing changed: SAVE name ; keeps the work, and .new then starts afresh.";
// The sample relations are named in the text itself and not taken from the catalogue, so a change
// to the samples has to be repeated here.
inline constexpr std::string_view kNewStarted =
    "A new session: the sample relations Food and MoarFood only, and nothing typed before.";
}  // namespace msg

// The texts of .help: the overview (kStatements, the shell commands under
// the heading of the front end, its keys, kHelpWord), then where the pages
// are (kGuideAt and kMessagesAt, around the folder of the documentation);
// an entry for each statement and each shell command, found by .help WORD,
// in the web page's console its own where what it says differs there
// (kWebPageEntries).
namespace msg::help {
// The adjacent literals join into one text. Each line brings its own line break, the last one too,
// so the next part of the overview can follow directly. The quotes in the examples matter: INSERT
// takes an INTEGER bare, as in ( 1 , "Ada" ), while a condition quotes numbers too, as in id >
// "0", because an unquoted word there is taken for an attribute.
inline constexpr std::string_view kStatements =
    "Statements, one a line; every token stands apart, and the line ends with a blank and ;\n"
    "  CREATE TABLE t ( id INTEGER , name VARCHAR(20) ) PRIMARY KEY ( id ) ;\n"
    "  INSERT INTO t VALUES FROM ( 1 , \"Ada\" ) ;\n"
    "  INSERT INTO t VALUES FROM RELATION select ( id > \"0\" ) t ;\n"
    "  UPDATE t SET ( name = \"Grace\" ) WHERE ( id == \"1\" ) ;\n"
    "  DELETE FROM t WHERE ( id > \"5\" ) ;\n"
    "  x <- select ( name == \"Ada\" ) t ;   the tuples for which one comparison holds\n"
    "  x <- project ( name ) t ;           the named attributes\n"
    "  x <- rename ( n , m ) t ;           new names, one per attribute\n"
    "  x <- a + b ;  a - b ;  a * b ;      union, difference, product\n"
    "  SHOW t ;  SHOW ( a * b ) ;          prints a relation or an expression's result\n"
    "  SAVE db ;  OPEN db ;  CLOSE t ;  EXIT ;\n";
// One of two headings for the same list: the front end chooses this one or kShellCommandsOnPage,
// and kShellCommands follows unchanged. A command that exists in only one front end would
// therefore not fit into the shared list.
inline constexpr std::string_view kShellCommandsAtTerminal =
    "Shell commands, at the terminal only:\n";
// The parenthesis states a limit that the terminal does not have: lines that reach the console
// through a link may be statements but not shell commands, so a link cannot carry a .mode or an
// .export.
inline constexpr std::string_view kShellCommandsOnPage =
    "Shell commands, typed in the console (a link's lines are statements only):\n";
// Nothing ties this list to the entries. Each command named here has its entry in kEntries or, for
// .algebra and .sql, in kCourseEntries; one added here alone would be advertised in the overview
// and then answered with kNoHelp.
inline constexpr std::string_view kShellCommands =
    "  .help [WORD]   .tables   .mode table|columns   .traces on|off   .notes on|off\n"
    "  .explain STATEMENT   .export EXPRESSION FILE.csv   .new   .quit\n"
    "  .algebra course|spec   .sql EXPRESSION   (.help course: the course algebra)\n";
// Kept apart from kKeysOnPage because the keys differ in more than name: Ctrl-C drops a half-typed
// line as well as a running statement, and Ctrl-D ends the session, for which the page's text has
// no counterpart.
inline constexpr std::string_view kKeysAtTerminal =
    "Keys: Tab completes; Up, Down and Ctrl-R reach the lines typed before; Ctrl-C abandons\n"
    "the line or the statement; Ctrl-D ends the session.\n";
// Tab is taken by completion, so in the page's input it does not move the focus on as it does
// elsewhere in a browser. Escape before Tab is the way out for someone without a mouse, and the
// text has to tell them.
inline constexpr std::string_view kKeysOnPage =
    "Keys: Enter runs the line (each line of a paste in turn); Tab completes; Up and Down\n"
    "reach the lines typed before; Stop abandons a running statement; Escape, then Tab,\n"
    "leaves the input.\n";
// The two examples show both kinds of word: a statement's bare name, and a shell command with its
// dot. The dot may also be left out, so .help mode finds the entry of .mode.
inline constexpr std::string_view kHelpWord =
    ".help WORD tells more of one, as in .help select or .help .mode\n";
// The text supplies the slash, so the folder is passed without one at its end: docs gives "The
// guide: docs/guide.md". Unlike the parts of the overview before it, this text has no line break,
// so whoever prints it has to end the line.
inline constexpr Template<1> kGuideAt = "The guide: {}/guide.md";
// Takes the same folder as kGuideAt and likewise leaves the line open. The page's file name is
// fixed in the text, so renaming messages.md means changing it here.
inline constexpr Template<1> kMessagesAt =
    "Every message, its cause and its remedy: {}/messages.md";

// One type serves two kinds of table. In the tables of entries it pairs a word with its help; in
// kAliases and kCourseAliases it pairs a word with the word of another entry, as in {"table",
// "create"}. Both members view string literals, which live as long as the program, so an Entry can
// be copied and kept freely.
struct Entry {
    // A shell command keeps its dot here. Within one table a word stands once, but several tables
    // may have it: select is in kEntries and in kCourseEntries, and the order in which the tables
    // are searched decides which text is found.
    std::string_view word;  // as .help takes it, in lower case
    // In an entry, the finished help with a line break at its end, so that texts can be printed
    // one after another. In an alias, the target's word exactly as its entry spells it, dot
    // included; a misspelt target would lead nowhere and the compiler would not notice.
    std::string_view text;
};
// These entries describe the language's own algebra, and some say the opposite of the entry of the
// same word in kCourseEntries: project keeps repeated tuples here and keeps each once there;
// select takes one comparison here and a whole condition there. Correcting one is therefore no
// reason to change the other. The examples build on each other: CREATE makes pets with name and
// age, INSERT adds Rex aged 3, UPDATE makes him 4, and DELETE of age > "10" leaves him in place. A
// word renamed here must be renamed in kWebPageEntries and in the aliases that lead to it.
inline constexpr Entry kEntries[] = {
    {"create",
     "CREATE TABLE name ( attribute type , ... ) PRIMARY KEY ( attribute , ... ) ;\n"
     "  A new relation. A type is INTEGER or a sized type such as VARCHAR(20).\n"
     "  CREATE TABLE pets ( name VARCHAR(20) , age INTEGER ) PRIMARY KEY ( name ) ;\n"},
    {"insert",
     "INSERT INTO name VALUES FROM ( value , ... ) ;\n"
     "INSERT INTO name VALUES FROM RELATION expression ;\n"
     "  Appends a tuple, or every tuple of an expression's result. An INTEGER attribute\n"
     "  takes a number as it stands, any other a text in double quotes.\n"
     "  INSERT INTO pets VALUES FROM ( \"Rex\" , 3 ) ;\n"},
    {"update",
     "UPDATE name SET ( attribute = value , ... ) WHERE ( condition ) ;\n"
     "  Changes the attributes of the tuples the condition chooses (every tuple without\n"
     "  WHERE), all or nothing.\n"
     "  UPDATE pets SET ( age = 4 ) WHERE ( name == \"Rex\" ) ;\n"},
    {"delete",
     "DELETE FROM name WHERE ( condition ) ;\n"
     "  Removes the tuples the condition chooses (every tuple without WHERE).\n"
     "  DELETE FROM pets WHERE ( age > \"10\" ) ;\n"},
    {"select",
     "name <- select ( attribute operator value ) operand ;\n"
     "  The tuples for which one comparison holds. == and != compare texts, >= <= > < need\n"
     "  INTEGER attributes; a value is another attribute or a text in double quotes,\n"
     "  numbers too. The operand is a relation name or ( name op operand ). One comparison\n"
     "  only: for both of two, select from a select's result; for either, two selects and a\n"
     "  union of them.\n"
     "  old <- select ( age > \"5\" ) pets ;\n"},
    {"project",
     "name <- project ( attribute , ... ) operand ;\n"
     "  The named attributes, in the order named. Repeated tuples are kept.\n"
     "  names <- project ( name ) pets ;\n"},
    {"rename",
     "name <- rename ( new , ... ) operand ;\n"
     "  New names for the attributes, one per attribute, in order.\n"
     "  p <- rename ( who , years ) pets ;\n"},
    {"union",
     "name <- a + b ;   name <- a - b ;\n"
     "  Union and difference of relations whose attributes have the same names in the same\n"
     "  order. Longer expressions nest on the right: a + ( b - c ).\n"
     "  both <- pets + strays ;\n"},
    {"product",
     "name <- a * b ;\n"
     "  Every tuple of a with every tuple of b. Attributes that share a name are both kept,\n"
     "  and a name finds the first: rename them first to compare them.\n"
     "  pairs <- pets * toys ;\n"},
    {"join",
     "name <- select ( a == b ) ( r * s ) ;\n"
     "  There is no JOIN: a join is a product, then a select of the tuples whose attributes\n"
     "  match, a of r and b of s. Rename the attributes of one relation first when both\n"
     "  have the name, in a query of its own.\n"
     "  owned <- select ( owner == person ) ( pets * people ) ;\n"
     "  The course algebra (.algebra course) has join, and more: .help course.\n"},
    {"show",
     "SHOW name ;   SHOW expression ;\n"
     "  Prints a relation, or the result of an expression (.mode table prints a grid).\n"
     "  SHOW pets ;   SHOW ( pets * toys ) ;\n"},
    {"save",
     "SAVE name ;\n"
     "  Writes the statements of this session to name.txt (not SHOW, SAVE and OPEN; CLOSE is\n"
     "  written, so a replay closes what the session closed).\n"
     "  SAVE mydb ;\n"},
    {"open",
     "OPEN name ;\n"
     "  Replays name.txt, line by line, as if it were typed.\n"
     "  OPEN examples/university ;\n"},
    {"close",
     "CLOSE name ;\n"
     "  Removes every relation of the name. SAVE writes the line, so a replay closes it too.\n"
     "  CLOSE pets ;\n"},
    {"exit",
     "EXIT ;\n"
     "  Ends the session. What SAVE did not write is lost.\n"},
    {".help", ".help [WORD]\n  The statements and the shell commands; one of them, with WORD.\n"},
    {".tables",
     ".tables\n  Every relation with its attributes, their types and its tuple count.\n"},
    {".mode",
     ".mode table   .mode columns\n"
     "  SHOW prints a grid of one tuple a line, cut to the window's width (table), or a\n"
     "  block per attribute as the language does (columns). Kept in the settings file.\n"},
    {".traces",
     ".traces on   .traces off\n"
     "  Shows or hides the insertion traces (\"pets 2\", \"2\", \"TEMP 3\"...). Kept in the\n"
     "  settings file.\n"},
    {".notes",
     ".notes on   .notes off\n"
     "  Shows or hides the notes after a statement on tokens that did not do what they\n"
     "  seem to. Kept in the settings file.\n"},
    {".explain",
     ".explain STATEMENT\n"
     "  The tree of the statement's evaluation with the tuples of every part, and its\n"
     "  notes, on the session's relations; the statement changes nothing.\n"
     "  .explain x <- select ( age > \"5\" ) pets ;\n"},
    {".export",
     ".export EXPRESSION FILE.csv\n"
     "  Writes a relation, or the result of an expression, to a CSV file.\n"
     "  .export select ( age > \"5\" ) pets old.csv\n"},
    {".new",
     ".new\n"
     "  A new session in place of this one: the sample relations only, nothing typed\n"
     "  before. Asks first when lines typed since the last SAVE would be lost.\n"},
    {".quit", ".quit\n  Ends the session, as EXIT ; does.\n"},
};
// What the web page's console says in place of kEntries' (and
// kCourseEntries') entry of the word: scripts and settings are kept in the
// browser, a grid is not cut, a CSV file is a download.
inline constexpr Entry kWebPageEntries[] = {
    {"save",
     "SAVE name ;\n"
     "  Writes the statements of this session to name.txt, kept in this browser and listed\n"
     "  under Saved scripts, where it downloads (not SHOW, SAVE and OPEN; CLOSE is\n"
     "  written, so a replay closes what the session closed).\n"
     "  SAVE mydb ;\n"},
    {"open",
     "OPEN name ;\n"
     "  Replays name.txt, line by line, as if it were typed: a script saved in this\n"
     "  browser or uploaded, or an example.\n"
     "  OPEN examples/university ;\n"},
    {".mode",
     ".mode table   .mode columns\n"
     "  SHOW prints a grid of one tuple a line (table), or a block per attribute as the\n"
     "  language does (columns). Kept in this browser.\n"},
    {".traces",
     ".traces on   .traces off\n"
     "  Shows or hides the insertion traces (\"pets 2\", \"2\", \"TEMP 3\"...). Kept in this\n"
     "  browser.\n"},
    {".notes",
     ".notes on   .notes off\n"
     "  Shows or hides the notes after a statement on tokens that did not do what they\n"
     "  seem to. Kept in this browser.\n"},
    {".export",
     ".export EXPRESSION FILE.csv\n"
     "  Writes a relation, or the result of an expression, to a CSV file that the browser\n"
     "  downloads; the page keeps no copy of it.\n"
     "  .export select ( age > \"5\" ) pets old.csv\n"},
    {".algebra",
     ".algebra course   .algebra spec\n"
     "  The course algebra (sets, joins, intersection, division, free nesting: .help course)\n"
     "  or the language's own. Kept in this browser; SAVE in the course algebra writes\n"
     "  .algebra course ; first, and OPEN of such a script switches to it.\n"},
};
// Words .help WORD takes for the entry of another word (a shell command is
// found without its "." too).
inline constexpr Entry kAliases[] = {
    {"table", "create"}, {"into", "insert"},  {"from", "delete"},      {"where", "select"},
    {"+", "union"},      {"-", "union"},      {"difference", "union"}, {"*", "product"},
    {"<-", "select"},    {"query", "select"}, {"and", "select"},       {"or", "select"},
    {"natural", "join"},
};
// .help in the course algebra: its entries come before the language's own
// while the course algebra is in force, and after them otherwise; the
// aliases lead to them.
inline constexpr Entry kCourseEntries[] = {
    {"course",
     "The course algebra (.algebra course; .algebra spec goes back to the language's own):\n"
     "relations are sets, and expressions nest freely. Each operator is a word or a symbol:\n"
     "  select ( condition ) e  \u03c3     project ( a , b ) e  \u03c0     rename [ r ] ( a , b ) "
     "e  \u03c1\n"
     "  e + e  \u222a     e - e  \u2212     e * e  \u00d7     e join e  \u22c8     e join ( "
     "condition ) e\n"
     "  e & e  \u2229 (or intersect)     e / e  \u00f7 (or divide)\n"
     "  select, project and rename bind first, then * join /, then &, then + -; each\n"
     "  level groups from the left, and parentheses group anything.\n"
     "  x <- project ( student_name , instr_name ) ( student join advisor join instructor ) ;\n"
     "  The examples of .help in the course algebra run on OPEN examples/university ;\n"
     "  .sql EXPRESSION prints the expression in SQL; .help join, .help divide tell more.\n"},
    {"select",
     "name <- select ( condition ) operand ;      (the course algebra; \u03c3 too)\n"
     "  The tuples for which the condition holds: comparisons == != < <= > >= of\n"
     "  attributes (s.sid where two share a name), \"texts\" and integers, joined by\n"
     "  not, and, or (binding in that order) and parentheses. Integers compare by value,\n"
     "  texts letter by letter; an integer and a text cannot be compared.\n"
     "  x <- select ( year >= 3 and not major == \"Physics\" ) student ;\n"},
    {"project",
     "name <- project ( attribute , ... ) operand ;      (the course algebra; \u03c0 too)\n"
     "  The named attributes, in the order named; each tuple once.\n"
     "  x <- project ( major ) student ;\n"},
    {"rename",
     "name <- rename [ relation ] ( new , ... ) operand ;    (the course algebra; \u03c1 too)\n"
     "name <- rename ( new <- old , ... ) operand ;   name <- rename relation operand ;\n"
     "  New names for every attribute in order, or for some by their old names; a new\n"
     "  relation name qualifies the attributes, for a relation joined with itself.\n"
     "  x <- student join ( student.year == s2.year ) rename s2 student ;\n"},
    {"union",
     "a + b  \u222a     a - b  \u2212     a & b  \u2229 (or intersect)      (the course algebra)\n"
     "  Union, difference and intersection of relations whose attributes have the same\n"
     "  names in the same order (integers or texts alike); each tuple once.\n"
     "  x <- project ( student_id ) student - project ( student_id ) advisor ;\n"},
    {"product",
     "a * b  \u00d7      (the course algebra)\n"
     "  Every tuple of a with every tuple of b. Attributes that share a name are both kept:\n"
     "  write student.student_id and advisor.student_id, and the result shows them so.\n"
     "  x <- select ( student.student_id == advisor.student_id ) ( student * advisor ) ;\n"},
    {"join",
     "a join b  \u22c8       a join ( condition ) b      (the course algebra)\n"
     "  The natural join matches the attributes a and b share by name and keeps them once\n"
     "  (with none shared it is the product); with a condition it is the selection of the\n"
     "  product. Both are found by hashing, never by building the product.\n"
     "  x <- student join advisor ;   y <- student join ( student_id == sid ) enrollment ;\n"},
    {"divide",
     "r / s  \u00f7 (or r divide s)      (the course algebra)\n"
     "  The tuples over r's attributes that s lacks that occur in r with every tuple of s\n"
     "  (with an empty s, every such tuple of r); s's attributes must all be r's.\n"
     "  math <- project ( course_id ) select ( course_dept == \"Mathematics\" ) course ;\n"
     "  x <- project ( sid , cid ) enrollment / rename ( cid <- course_id ) math ;\n"},
    {".algebra",
     ".algebra course   .algebra spec\n"
     "  The course algebra (sets, joins, intersection, division, free nesting: .help course)\n"
     "  or the language's own. Kept in the settings file; SAVE in the course algebra writes\n"
     "  .algebra course ; first, and OPEN of such a script switches to it.\n"},
    {".sql",
     ".sql EXPRESSION\n"
     "  The expression in SQL (the course algebra): SELECT DISTINCT, UNION, EXCEPT,\n"
     "  INTERSECT, NATURAL JOIN, JOIN ... ON, division by NOT EXISTS.\n"
     "  .sql project ( student_name ) ( student join advisor )\n"},
};
inline constexpr Entry kCourseAliases[] = {
    {"\u03c3", "select"},   {"\u03c0", "project"}, {"\u03c1", "rename"},
    {"\u222a", "union"},    {"\u2212", "union"},   {"&", "union"},
    {"intersect", "union"}, {"\u2229", "union"},   {"intersection", "union"},
    {"\u00d7", "product"},  {"\u22c8", "join"},    {"natural", "join"},
    {"theta", "join"},      {"/", "divide"},       {"\u00f7", "divide"},
    {"division", "divide"}, {"sql", ".sql"},       {"algebra", ".algebra"},
};
}  // namespace msg::help
