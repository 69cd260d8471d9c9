// Every fixed text the program prints, spelled once.
//
// Texts marked "no line break" run straight into whatever is printed next
// (often the next prompt); that run-on is part of the console output. The
// others are printed with a line break after them.
#pragma once

#include <string_view>

namespace msg {

// Shell.
inline constexpr std::string_view kPrompt = "Enter DBMS Commands: ";  // no line break
inline constexpr std::string_view kMissingSemicolon = "ERROR! missing semicolon ";
inline constexpr std::string_view kNotACommand = "Not a valid command or query.";
inline constexpr std::string_view kPassingArguments =
    "Passing the following arguments to dbEngine: ";
inline constexpr std::string_view kCommandEcho = "Command: ";  // followed by the command word
inline constexpr std::string_view kPassingQuery = "Passing query to dbEngine.";
inline constexpr std::string_view kTokenListHeader = "TokenList: ";
// At a terminal, after Ctrl-C at the prompt (the line typed so far is dropped).
inline constexpr std::string_view kInterruptEcho = "^C";

// Relation store (all without a line break, except the delete failure).
inline constexpr std::string_view kInsertSizes = "Failure to insert: the sizes do not match.";
inline constexpr std::string_view kInsertAttributes =
    "Failure to insert: the attributes do not match.";
inline constexpr std::string_view kDeleteOutOfBounds =
    "Failure to delete: the requested index is out of bounds.";  // with a line break
inline constexpr std::string_view kNoSuchAttribute =
    "Failure to return: the requested attribute does not exist.";

// Catalogue.
inline constexpr std::string_view kNoSuchRelation =
    "FAILURE TO FIND: could not locate a Relation with this name.";  // no line break

// Operators.
inline constexpr std::string_view kRenameCount =
    "FAILURE TO RENAME: number of attributes do not match.";
inline constexpr std::string_view kUnionIncompatible =
    "Failure to union: the relations are not union-compatible.";
inline constexpr std::string_view kDiffIncompatible =
    "Failure to diff: the relations are not union-compatible.";
inline constexpr std::string_view kReturningFirst = "returning the first relation.";

// Expressions and conditions.
inline constexpr std::string_view kProjectionSyntax = "Projection syntax incorrect.";
inline constexpr std::string_view kRenameSyntax = "Rename syntax incorrect.";
inline constexpr std::string_view kNotInteger = "Attribute type is not an INTEGER.";
inline constexpr std::string_view kMissingParenthesis = "Syntax error! missing )";
inline constexpr std::string_view kShortCondition =
    "Failure to compare: a condition needs an attribute, an operator and a value.";
// Printed as: kCompareNotNumberHead, the text in quotes, kCompareNotNumberTail.
inline constexpr std::string_view kCompareNotNumberHead = "Failure to compare: \"";
inline constexpr std::string_view kCompareNotNumberTail = "\" cannot be read as an integer.";
inline constexpr std::string_view kOutOfMemory = "Failure to evaluate: not enough memory.";
// Printed as: kTooDeepHead, the limit, kTooDeepTail.
inline constexpr std::string_view kTooDeepHead =
    "Failure to evaluate: the expression nests more than ";
inline constexpr std::string_view kTooDeepTail = " levels of parentheses.";

// Commands.
inline constexpr std::string_view kSyntaxError = "Syntax error!";
inline constexpr std::string_view kSyntaxError1 = "Syntax error! 1";
inline constexpr std::string_view kSyntaxError2 = "Syntax error! 2";
inline constexpr std::string_view kSyntaxError3 = "Syntax error! 3";
inline constexpr std::string_view kInsertedString =
    "Incorrect type matching. Tried to insert string.";
inline constexpr std::string_view kInsertedInteger =
    "Incorrect type matching. Tried to insert integer.";
// Printed as: kTooManyHead, the column count, kTooManyTail (no line break).
inline constexpr std::string_view kTooManyHead =
    "Too many values trying to be inserted. Only insert ";
inline constexpr std::string_view kTooManyTail = " values.";
// Printed as: kTooFewHead, the column count, kTooFewTail (no line break).
inline constexpr std::string_view kTooFewHead = "Too few values trying to be inserted. Insert ";
inline constexpr std::string_view kTooFewTail = " values.";
inline constexpr std::string_view kValuesShouldBe = "The values should be: ";  // no line break
// Printed as: kBadTypeHead, the type token, kBadTypeTail.
inline constexpr std::string_view kBadTypeHead = "Failure to create: \"";
inline constexpr std::string_view kBadTypeTail =
    "\" is not a type: write INTEGER or a type with its size, such as VARCHAR(20).";

// Scripts. Each is printed as head, the file name, tail.
inline constexpr std::string_view kSaveFailedHead = "Failure to save: could not write ";
inline constexpr std::string_view kOpenFailedHead = "Failure to open: could not read ";
inline constexpr std::string_view kOpenCycleHead = "Failure to open: ";
inline constexpr std::string_view kOpenCycleTail = " is already being replayed.";
inline constexpr std::string_view kOpenTooDeepTail = " opens scripts nested too deeply.";
inline constexpr std::string_view kPeriod = ".";
// What SAVE and OPEN append to the name they are given.
inline constexpr std::string_view kScriptExtension = ".txt";

// Standard streams that fail, printed on standard error as head and the
// system's reason (the one place where the program writes there).
inline constexpr std::string_view kReadErrorHead = "dbms: cannot read standard input: ";
inline constexpr std::string_view kWriteErrorHead = "dbms: cannot write standard output: ";

// The messages of the fatal errors (see language/commands.h): each of them,
// and no other message, ends the run outside a terminal. Those printed with
// a number or types after them are listed by their head.
inline constexpr std::string_view kFatalMessages[] = {
    kNotACommand, kProjectionSyntax, kRenameSyntax,    kRenameCount,
    kNotInteger,  kInsertedString,   kInsertedInteger, kTooManyHead,
};

}  // namespace msg

// The command line of dbms. --help prints kUsage on standard output;
// --version prints kVersionHead and the version. Any other argument prints
// kUnexpectedArgument, the argument, a line break and kUsage on standard error.
namespace msg {
inline constexpr std::string_view kVersionHead = "dbms ";  // then the version
inline constexpr std::string_view kUnexpectedArgument = "dbms: unexpected argument: ";
inline constexpr std::string_view kUsage =
    "Usage: dbms             start a session: statements from standard input\n"
    "       dbms --help      print this text\n"
    "       dbms --version   print the version\n"
    "\n"
    "dbms is a small relational database for the terminal. It reads one statement\n"
    "of its command language per line, typed after the prompt or piped in\n"
    "(dbms < script.txt). SAVE name ; writes the statements of the run to\n"
    "name.txt, and OPEN name ; replays such a script from the working folder.\n"
    "\n"
    "Companion programs: dbms-csv (CSV files in and out), dbms-explain (why a\n"
    "query gave the result it did), dbms-check (whether two queries agree).\n"
    "\n"
    "The guide to the language (guide.md) and the catalogue of messages\n"
    "(messages.md) are in docs/ of the source tree; installed, they are in\n"
    "share/doc/dbms/ under the prefix: /usr/local/share/doc/dbms after make\n"
    "install, /usr/share/doc/dbms from the Debian package. The example databases\n"
    "are in examples/, installed in share/dbms/examples/; copy that folder into\n"
    "the working folder to OPEN them. Manual pages: man dbms, man 5 dbms.";
}  // namespace msg

// At a terminal only: the lasting history and the recovery file.
namespace msg {
// Notes on standard error, at most one of each at start-up: kNoteHead, the
// file, kHistoryNoteTail or kRecoveryNoteTail (or kNoHomeFolder alone), then
// the system's reason.
inline constexpr std::string_view kNoteHead = "dbms: ";
inline constexpr std::string_view kHistoryNoteTail =
    ": not usable as the history file, so the lines of this run are not kept: ";
inline constexpr std::string_view kNoHomeFolder =
    "dbms: no home folder for the lasting history (DBMS_HISTORY may name a file): ";
inline constexpr std::string_view kRecoveryNoteTail =
    ": no recovery file for this session (unsaved work is lost if the terminal closes): ";
// Once in a session, when an append fails (a full disk): kNoteHead, the file,
// the tail, the system's reason. What the file held before stays whole.
inline constexpr std::string_view kHistoryWriteTail =
    ": could not be written, so lines typed from now on may be missing from the history: ";
inline constexpr std::string_view kRecoveryWriteTail =
    ": could not be written, so the work from here on is not kept for recovery (SAVE it): ";
// Reasons of the notes above when the system reports no error: a file or
// folder that could be used against the person is not used at all.
inline constexpr std::string_view kUnsafeNotFile = "it is not a regular file";
inline constexpr std::string_view kUnsafeNotFolder = "it is not a folder";
inline constexpr std::string_view kUnsafeOwner = "it belongs to another user";
inline constexpr std::string_view kUnsafeOthersWrite = "other users may write it";
inline constexpr std::string_view kUnsafeFolderOthersWrite = "other users may write its folder";
inline constexpr std::string_view kUnsafeLink =
    "it is a symbolic link that another user made or that leads to no file";
// Before the first prompt: kRecoveryHead, the file, kRecoveryOpen, the file
// without ".txt", kRecoveryEnd; with older files also kRecoveryOlder and
// their count.
inline constexpr std::string_view kRecoveryHead =
    "Unsaved work of a session that did not end cleanly is in ";
inline constexpr std::string_view kRecoveryOpen = "; to load it: OPEN ";
inline constexpr std::string_view kRecoveryEnd = " ;";
// In place of kRecoveryOpen ... kRecoveryEnd when white space in the path
// keeps OPEN from naming the file.
inline constexpr std::string_view kRecoveryCopy =
    "; OPEN cannot name it (its path holds a blank): copy it to a name without blanks and OPEN "
    "that";
inline constexpr std::string_view kRecoveryOlder = " Files of older sessions in the same folder: ";
// The settings file (~/.dbmsrc): kNoteHead, the file, then kSettingsUnreadable
// and the system's reason, or ", line N" and kSettingsNotASetting and the line.
inline constexpr std::string_view kSettingsUnreadable = ": the settings in it are not read: ";
// The reason for a settings file larger than any settings file needs to be.
inline constexpr std::string_view kSettingsTooLarge = "it is larger than 1 MiB";
inline constexpr std::string_view kSettingsNotASetting =
    ": not a setting (.mode table|columns, .traces on|off, .notes on|off), left out: ";
}  // namespace msg

// At a terminal only: the shell's own commands (the dot commands).
namespace msg {
// The last line of the start-up display (without line editing, Tab does not
// complete, and the second half is left out).
inline constexpr std::string_view kWelcome = "Type .help for help; Tab completes.";
inline constexpr std::string_view kWelcomePlain = "Type .help for help.";
// Printed as: kNotAShellCommand, the word, kSeeDotHelp.
inline constexpr std::string_view kNotAShellCommand = "Not a shell command: ";
inline constexpr std::string_view kSeeDotHelp = "; type .help";
// Printed as: kDotUsage and the command's form.
inline constexpr std::string_view kDotUsage = "Usage: ";
// .help WORD for a word it has no entry for: kNoHelpHead, the word, kNoHelpTail.
inline constexpr std::string_view kNoHelpHead = "No help on ";
inline constexpr std::string_view kNoHelpTail =
    "; .help lists the statements and the shell commands.";
inline constexpr std::string_view kNoRelations = "No relations.";
// .tables: after a relation whose name an older one has.
inline constexpr std::string_view kShadowed =
    " (an older relation has this name: lookups find that one)";
// A setting changed at the prompt that could not be written to the settings
// file: kNotKept, the file, kPeriod.
inline constexpr std::string_view kNotKept =
    "The setting holds for this session only: could not write ";
inline constexpr std::string_view kExplainNoSave =
    "SAVE is not explained: .explain changes nothing, and SAVE would write a file.";
// .export: kExported, the tuple count, kTuplesTo (or kTupleTo), the file, kPeriod.
inline constexpr std::string_view kExported = "Exported ";
inline constexpr std::string_view kTuplesTo = " tuples to ";
inline constexpr std::string_view kTupleTo = " tuple to ";
// .export refusals: the head, then what it is about.
inline constexpr std::string_view kExportNoRelation = "Nothing exported: no relation is named ";
inline constexpr std::string_view kExportNoAttributes =
    "Nothing exported: the relation has no attributes: ";
inline constexpr std::string_view kExportFailed = "Nothing exported: the expression failed: ";
// Printed as: kExportNotWritten, the file, ": ", why, kPeriod. Why is one
// of the three below or the system's reason.
inline constexpr std::string_view kExportNotWritten = "Nothing exported: could not write ";
inline constexpr std::string_view kExportIsFolder = "it is a folder";
inline constexpr std::string_view kExportNotRegular =
    "it is no regular file (a FIFO or a device), which .export does not replace";
inline constexpr std::string_view kExportNotKept = "it could not be made to last";
}  // namespace msg

// At a terminal only: the texts of .help. kOverview, then the place of the
// pages (kGuideAt and kMessagesAt, each followed by the folder of the
// documentation and the page's name); an entry for each statement and each
// shell command, found by .help WORD.
namespace msg::help {
inline constexpr std::string_view kOverview =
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
    "  SAVE db ;  OPEN db ;  CLOSE t ;  EXIT ;\n"
    "Shell commands, at the terminal only:\n"
    "  .help [WORD]   .tables   .mode table|columns   .traces on|off   .notes on|off\n"
    "  .explain STATEMENT   .export EXPRESSION FILE.csv   .quit\n"
    "Keys: Tab completes; Up, Down and Ctrl-R reach the lines typed before; Ctrl-C abandons\n"
    "the line or the statement; Ctrl-D ends the session.\n"
    ".help WORD tells more of one, as in .help select or .help .mode\n";
inline constexpr std::string_view kGuideAt = "The guide: ";
inline constexpr std::string_view kMessagesAt = "Every message, its cause and its remedy: ";

struct Entry {
    std::string_view word;  // as .help takes it, in lower case
    std::string_view text;
};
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
     "  numbers too. The operand is a relation name or ( name op operand ).\n"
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
    {"show",
     "SHOW name ;   SHOW expression ;\n"
     "  Prints a relation, or the result of an expression (.mode table prints a grid).\n"
     "  SHOW pets ;   SHOW ( pets * toys ) ;\n"},
    {"save",
     "SAVE name ;\n"
     "  Writes the statements of this session to name.txt (not SHOW, SAVE, OPEN, CLOSE).\n"
     "  SAVE mydb ;\n"},
    {"open",
     "OPEN name ;\n"
     "  Replays name.txt, line by line, as if it were typed.\n"
     "  OPEN examples/university ;\n"},
    {"close",
     "CLOSE name ;\n"
     "  Removes every relation of the name for the rest of the session.\n"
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
    {".quit", ".quit\n  Ends the session, as EXIT ; does.\n"},
};
// Words .help WORD takes for the entry of another word (a shell command is
// found without its "." too).
inline constexpr Entry kAliases[] = {
    {"table", "create"}, {"into", "insert"},  {"from", "delete"},      {"where", "select"},
    {"+", "union"},      {"-", "union"},      {"difference", "union"}, {"*", "product"},
    {"<-", "select"},    {"query", "select"},
};
}  // namespace msg::help

// At a terminal only: a second Tab lists the candidates; past the first
// hundreds, how many more and kMoreCandidates.
namespace msg {
inline constexpr std::string_view kMoreCandidates = " more candidates not shown";
}  // namespace msg

// The CSV companion (dbms-csv). Its messages go to standard error, each after
// kCsvPrefix and, for a file, the file's name and ": "; a refusal of a value or
// a name starts with where it stands: "row R, column "NAME": ".
namespace msg {
inline constexpr std::string_view kCsvPrefix = "dbms-csv: ";
inline constexpr std::string_view kCsvHint = "try 'dbms-csv --help'";
// After the text given in quotes:
inline constexpr std::string_view kCsvDelimiter =
    "is no delimiter: give one character other than a double quote or a line break, or \"tab\" "
    "or \"space\"";
inline constexpr std::string_view kCsvStandardInput = "standard input";
inline constexpr std::string_view kCsvStandardOutput = "standard output";
// Where a refusal stands: kCsvRow and the record's number in the file (the
// header is row 1), with kCsvLine, the line and ")" when the record begins on
// another line, then kCsvColumn and the attribute's name in quotes.
inline constexpr std::string_view kCsvRow = "row ";
inline constexpr std::string_view kCsvLine = " (line ";
inline constexpr std::string_view kCsvColumn = ", column ";
// Progress lines on a terminal: the label, ": ", the rows, " rows", ", " the percent, "%".
inline constexpr std::string_view kCsvReading = "reading";
inline constexpr std::string_view kCsvWriting = "writing";
inline constexpr std::string_view kCsvCannotRead = "cannot read the file: ";  // then the reason
inline constexpr std::string_view kCsvCannotWrite = "could not write ";  // then the file, ": ", why
inline constexpr std::string_view kCsvNotWritable =
    "it is neither a file nor a device or FIFO that takes what is written";
inline constexpr std::string_view kCsvOutputIsInput =
    "-o names a file that is read, which writing would destroy: ";  // then the file
inline constexpr std::string_view kCsvMalformed =
    "not CSV as RFC 4180 reads it: ";  // libcsv's text
inline constexpr std::string_view kCsvNoHeader =
    "the file holds no header row (give the attribute names with --names)";
inline constexpr std::string_view kCsvValueQuote =
    "the value holds a double quote, which a script cannot hold";
inline constexpr std::string_view kCsvValueLineBreak =
    "the value holds a line break, which a script cannot hold";
inline constexpr std::string_view kCsvValueNul =
    "the value holds a NUL byte, which a script cannot hold";
inline constexpr std::string_view kCsvNameEmpty = "the attribute name is empty";
inline constexpr std::string_view kCsvNameBlank =
    "the attribute name is not one token: it holds white space";
inline constexpr std::string_view kCsvNamePunctuation =
    "the attribute name is a lone ;, (, ) or , which the language reads as punctuation";
inline constexpr std::string_view kCsvNameQuote =
    "the attribute name holds a double quote, which the language reads as a value";
inline constexpr std::string_view kCsvNameNul = "the attribute name holds a NUL byte";
inline constexpr std::string_view kCsvNameTwice = "the attribute name appears twice";
// After a refusal of a header's name, and of a value with a double quote: the
// option that gets past it.
inline constexpr std::string_view kCsvTidyHint = " (--tidy-names makes a name of every header)";
inline constexpr std::string_view kCsvQuoteHint =
    " (--replace-quote CHAR writes CHAR in its place)";
// Notes of a successful import, before the script is written:
// kCsvTypes, then "NAME TYPE" for each attribute, ", " between, and past
// kCsvMostTypes attributes kCsvMoreTypes and how many more;
inline constexpr std::string_view kCsvTypes = "types: ";
inline constexpr std::string_view kCsvMoreTypes = ", and more: ";
inline constexpr std::size_t kCsvMostTypes = 100;
// for a VARCHAR attribute whose values are mostly integers: kCsvColumnHead,
// the name, kCsvMostlyNumbers, its type, kCsvBecauseOf, the place, kCsvHolds,
// the value in quotes, then kCsvIntegers, how many, kCsvIntegersOf, of how
// many, kCsvIntegersEnd;
inline constexpr std::string_view kCsvColumnHead = "column \"";
inline constexpr std::string_view kCsvMostlyNumbers = "\" is ";
inline constexpr std::string_view kCsvBecauseOf = ", not INTEGER, because ";
inline constexpr std::string_view kCsvHolds = " holds ";
inline constexpr std::string_view kCsvIntegers = " (";
inline constexpr std::string_view kCsvIntegersOf = " of its ";
inline constexpr std::string_view kCsvIntegersEnd = " values are integers)";
// and with --tidy-names, kCsvTidied and each name changed: "old" -> new.
inline constexpr std::string_view kCsvTidied = "--tidy-names: ";
// Printed as: kCsvRenameHead, the count given, kCsvFieldsMiddle, the header's.
inline constexpr std::string_view kCsvRenameHead = "--rename gives ";
inline constexpr std::string_view kCsvRenameMiddle = " names, but the header has ";
inline constexpr std::string_view kCsvReplaceQuote =
    "--replace-quote takes one character other than a double quote, a line break or NUL";
// Printed as: "row R: ", the field count, kCsvFieldsMiddle, the header's count.
inline constexpr std::string_view kCsvFieldsMiddle = " fields, but the header has ";
inline constexpr std::string_view kCsvChanged =
    "the file changed while it was read; nothing is written";
inline constexpr std::string_view kCsvCannotSpool =
    "cannot make a temporary file to read the input twice: ";  // then the reason
inline constexpr std::string_view kCsvSpoolFailed =
    "the temporary copy of the input (in TMPDIR, else /tmp) could not be written: ";
inline constexpr std::string_view kCsvBadTable =
    "cannot be a relation name (not one token); give a name with --table";
inline constexpr std::string_view kCsvSampleName =
    "note: every run of dbms starts with a sample relation of this name, and a lookup by name "
    "finds that one first: ";  // then the name
inline constexpr std::string_view kCsvNoKey = "--key names no attribute: ";
// Export.
inline constexpr std::string_view kCsvReplayEnded = "the replay ends at this line: ";
inline constexpr std::string_view kCsvReplayExit = "the replay ends at an EXIT line: ";
inline constexpr std::string_view kCsvNoRelation = "no relation is named ";
inline constexpr std::string_view kCsvScriptNameBlank =
    "a script name is one token, not empty and without white space (OPEN could not name it "
    "otherwise)";
inline constexpr std::string_view kCsvNoAttributes = "the relation has no attributes: ";
inline constexpr std::string_view kCsvEmptyResult =
    "the expression yields the empty relation without attributes: ";
inline constexpr std::string_view kCsvEvaluationFailed = "the expression failed: ";
}  // namespace msg

// The explainer (dbms-explain): its tree, its notes and its usage texts. A
// note is printed as its parts in order, with the tokens it is about in
// backquotes between them.
namespace msg::explain {

inline constexpr std::string_view kProgramVersion = "dbms-explain ";  // then the version
inline constexpr std::string_view kDescription =
    "Explains statements of the dbms language: for every query, SHOW of an expression,\n"
    "INSERT ... VALUES FROM RELATION, UPDATE and DELETE it prints the tree of the\n"
    "evaluation with the attributes and tuple count of every node, then notes on\n"
    "tokens that were ignored and on forms that came out empty. Statements are\n"
    "taken from the arguments, or from standard input, one per line.\n"
    "Exit status: 0 when every statement was explained, 1 when one was fatal,\n"
    "2 on a usage error.";
inline constexpr std::string_view kDbOption =
    "replay SCRIPT.txt first (its output discarded), so that the statements see that database";
inline constexpr std::string_view kStatementsOption = "statements to explain, each ending with ;";
// Usage errors, on standard error: kProgram, then the text.
inline constexpr std::string_view kProgram = "dbms-explain: ";
inline constexpr std::string_view kCannotRead = "cannot read ";
inline constexpr std::string_view kScriptFatal = "the script stopped at a fatal line: ";
inline constexpr std::string_view kScriptEnded = "the replay ends at this line: ";
inline constexpr std::string_view kScriptExit =
    "the script ends the run at an EXIT line, so no statement runs after it";
inline constexpr std::string_view kScriptNameBlank =
    "a script name holds no blanks (OPEN could not name it either)";
inline constexpr std::string_view kSeeHelp = " (see dbms-explain --help)";

// Tree.
inline constexpr std::string_view kRelation = "relation ";
inline constexpr std::string_view kEmptyRelation = "empty relation";
inline constexpr std::string_view kSelect = "select";
inline constexpr std::string_view kProject = "project";
inline constexpr std::string_view kRename = "rename";
inline constexpr std::string_view kUnion = "union +";
inline constexpr std::string_view kDifference = "difference -";
inline constexpr std::string_view kProduct = "product *";
inline constexpr std::string_view kUnrecognised = "evaluation at ";
inline constexpr std::string_view kUpdate = "update ";
inline constexpr std::string_view kDelete = "delete from ";
inline constexpr std::string_view kWhere = " where ( ";
inline constexpr std::string_view kStopped = ": stopped";
inline constexpr std::string_view kTuple = " tuple";
inline constexpr std::string_view kTuples = " tuples";
inline constexpr std::string_view kOfAttributes = " of (";
inline constexpr std::string_view kNoAttributes = ", no attributes";
inline constexpr std::string_view kChosenOf = " of ";
inline constexpr std::string_view kChosen = " chosen";
inline constexpr std::string_view kFatal = "fatal: ";
inline constexpr std::string_view kRefused = "refused: ";
inline constexpr std::string_view kFailed = "failed: ";
inline constexpr std::string_view kNote = "note: ";
// After the notes shown: kNote, how many more were found, then one of these
// (the second when the finding stopped, so there may be more still).
inline constexpr std::string_view kMoreNotes = " more notes are left out";
inline constexpr std::string_view kAtLeastMoreNotes = " or more further notes are left out";

// Notes.
// A long list of names: its first names, kListCut, how many, kListCutTail.
inline constexpr std::string_view kListCut = ", ... ";
inline constexpr std::string_view kListCutTail = " in all)";
inline constexpr std::string_view kDidYouMean = "; did you mean ";
inline constexpr std::string_view kOr = " or ";
inline constexpr std::string_view kNotRead = " is not read: nothing after a complete form is";
inline constexpr std::string_view kWrite = "; write ";
inline constexpr std::string_view kNestOnTheRight =
    "; nest further operations in parentheses on the right, as in a + ( b * c )";
inline constexpr std::string_view kShowNameOnly =
    " is not read: SHOW of a relation name shows that relation alone";
inline constexpr std::string_view kNoRelation = " names no relation";
inline constexpr std::string_view kFormEmpty = ", so the result is the empty relation";
inline constexpr std::string_view kFormEnds =
    ", so the form ends there and the result is the empty relation";
inline constexpr std::string_view kExpressionMissing =
    "the expression is missing, so the result is the empty relation";
inline constexpr std::string_view kBeginsNoForm =
    " begins no form (select, project, rename, a relation name or \"(\"), so the result is the "
    "empty relation";
inline constexpr std::string_view kSelectNeedsParenthesis =
    "select needs \"(\" condition \")\" after it, so the result is the empty relation";
inline constexpr std::string_view kNameAlone =
    "a relation name alone is not an expression: the result is the empty relation, not a copy "
    "of ";
inline constexpr std::string_view kCopyHint = " (a copy is ";
inline constexpr std::string_view kNotAnOperator =
    " is not + - or *, so the form ends and the result is the empty relation";
inline constexpr std::string_view kOperandMissing =
    "the operand is missing, so the form ends and the result is the empty relation";
inline constexpr std::string_view kNotAnOperand =
    " is neither a relation name nor \"(\", so the form ends and the result is the empty "
    "relation";
inline constexpr std::string_view kUnknownAfterParenthesis =
    " names no relation (FAILURE TO FIND), so the result is the empty relation";
inline constexpr std::string_view kConditionShort =
    "a condition needs an attribute, an operator and a value";
inline constexpr std::string_view kNoAttribute = " names no attribute of ";
inline constexpr std::string_view kNotAnOperatorOfSix = " is none of == != >= <= > <";
inline constexpr std::string_view kSelectKeepsAll = ", so select keeps every tuple";
inline constexpr std::string_view kChangeRefuses = ", so the statement is refused";
inline constexpr std::string_view kComparesIntegers = " compares integers, but ";
inline constexpr std::string_view kComparesIntegersTail = " is not an INTEGER attribute";
inline constexpr std::string_view kComparedAsEmpty =
    " names no attribute and is not quoted, so it is compared as the empty text; write ";
inline constexpr std::string_view kAfterThird =
    " is not read: a condition is one comparison, and only its first three tokens count";
inline constexpr std::string_view kUnclosedQuote =
    " opens a quote that no later quote closes: the value is the rest of the token";
inline constexpr std::string_view kProjectDrops = ": dropped from the projection";
inline constexpr std::string_view kCommaTakenAsName =
    " is taken as a new name: after a \",\" rename always takes the next token as a name";
inline constexpr std::string_view kRenameGives = "rename gives ";
inline constexpr std::string_view kRenameGivesMiddle = " names to a relation of ";
inline constexpr std::string_view kRenameGivesTail = " attributes";
inline constexpr std::string_view kGlued =
    " is one token: parentheses and commas must stand apart, with blanks around them";
inline constexpr std::string_view kIncompatible = "not union-compatible: ";
inline constexpr std::string_view kAttributeCount = "the left operand has ";
inline constexpr std::string_view kAttributeCountMiddle = " attributes and the right ";
inline constexpr std::string_view kAttributeAt = "attribute ";
inline constexpr std::string_view kIsOnTheLeft = " is ";
inline constexpr std::string_view kOnTheLeftAnd = " on the left and ";
inline constexpr std::string_view kOnTheRight = " on the right";
inline constexpr std::string_view kLeftReturned = "; the result is the left operand unchanged";
inline constexpr std::string_view kNoFinalSemicolon =
    "statements end with a blank and `;`; type .help";
// Printed as: the token, kGluedSemicolon.
inline constexpr std::string_view kGluedSemicolon =
    " holds the `;`: statements end with a blank and `;`; type .help";
// Printed as: the token, kNoStatement.
inline constexpr std::string_view kNoStatement =
    " is no statement: type .help for help, and EXIT ; or .quit to end the session";
// Printed as: the token, kCapitals, the command word.
inline constexpr std::string_view kCapitals = " is no command: command words are in capitals, ";
inline constexpr std::string_view kNotAStatement =
    "a statement begins with a command word (CREATE TABLE, INSERT INTO, UPDATE, DELETE FROM, "
    "SHOW, SAVE, OPEN, CLOSE, EXIT) or is a query (name <- expression ;): type .help";
inline constexpr std::string_view kGluedArrow =
    " is one token: `<-` stands apart, with blanks around it";
// Printed as: the token, kFormWordCase, the form word.
inline constexpr std::string_view kFormWordCase = "; form words are in lower case: ";
// Printed as: kNameTakenHead, the name, kNameTakenMiddle, the name,
// kNameTakenClose, the name, kNameTakenTail.
inline constexpr std::string_view kNameTakenHead = "a relation named ";
inline constexpr std::string_view kNameTakenMiddle = " already exists; SHOW ";
inline constexpr std::string_view kNameTakenClose = " finds the older one: CLOSE ";
inline constexpr std::string_view kNameTakenTail =
    " first (it closes every relation of the name), then run this again";
// Printed as: kOpenTakenHead, the names, kOpenTakenTail.
inline constexpr std::string_view kOpenTakenHead =
    "the script makes relations of names that were taken already: ";
inline constexpr std::string_view kOpenTakenTail =
    "; its INSERT lines went into the older ones too, and lookups such as SHOW find the older "
    "ones (CLOSE a name before OPEN to replace it)";
// Printed as: the name, kNoRelation, kNothingInserted or kNothingClosed.
inline constexpr std::string_view kNothingInserted = ", so nothing is inserted";
inline constexpr std::string_view kNothingClosed = ", so nothing is closed";
// A value that does not fit: the token, kQuotedForInteger, the attribute,
// kIntegerWrite and the text without quotes; or the token, kUnquotedForText,
// the attribute, kIsA, its type, kTextWrite and the token in quotes.
inline constexpr std::string_view kQuotedForInteger = " is quoted, but ";
inline constexpr std::string_view kIntegerWrite = " is an INTEGER attribute: write ";
inline constexpr std::string_view kIntegerWriteTail = " without quotes";
inline constexpr std::string_view kUnquotedForText = " is not quoted, but ";
inline constexpr std::string_view kIsA = " is a ";
inline constexpr std::string_view kTextWrite = " attribute: write ";
// The result's attribute, kResultIs, its type, kResultInto, the target's
// attribute, kResultIntoTail.
inline constexpr std::string_view kResultIs = " of the result is ";
inline constexpr std::string_view kResultInto = ", but it would go into ";
inline constexpr std::string_view kResultIntoTail =
    ", an INTEGER attribute: the result's attributes go into the table's in order";
// Where UPDATE or DELETE stopped reading; most end with kAsIn and an example.
inline constexpr std::string_view kAsIn = ", as in ";
inline constexpr std::string_view kWantedSet =
    "UPDATE reads SET ( attribute = value , ... ) after the relation's name";
inline constexpr std::string_view kWantedParenthesis =
    "SET is followed by ( attribute = value , ... )";
// Printed as: the token, kWantedAssignment.
inline constexpr std::string_view kWantedAssignment =
    " is not followed by =: each attribute of the SET list takes = and a value";
inline constexpr std::string_view kWantedValue = "a value must follow =";
inline constexpr std::string_view kWantedClose = "the SET list does not end with )";
inline constexpr std::string_view kWantedScope =
    "the statement ends here with ; or goes on with WHERE ( condition )";
inline constexpr std::string_view kWantedFrom =
    "DELETE is followed by FROM and the relation's name";
// Printed as: kNoTupleHolds, the text in quotes, kIn, the attribute,
// kOtherCaseMiddle, the cell in quotes, kOtherCaseTail.
inline constexpr std::string_view kNoTupleHolds = "no tuple holds ";
inline constexpr std::string_view kIn = " in ";
inline constexpr std::string_view kOtherCaseMiddle = "; ";
inline constexpr std::string_view kOtherCaseTail =
    " is there: texts compare with their letter case";
// Printed as: the condition, kItself, the attribute, kItselfTail; with a
// product's twin attributes, kTwinHead, the count, kTwinMiddle, the name,
// kTwinTail.
inline constexpr std::string_view kItself = " compares ";
inline constexpr std::string_view kItselfTail = " with itself";
inline constexpr std::string_view kTwinHead = ": the operand has ";
inline constexpr std::string_view kTwinMiddle = " attributes named ";
inline constexpr std::string_view kTwinTail =
    " (a product of relations that share the name) and a name finds the first; rename the "
    "attributes of one relation first, in a query of its own";
// A comparison of an INTEGER attribute with a VARCHAR one by == or !=:
// the comparison, kMixedCompares, the left attribute, kMixedAn or kMixedA,
// its type, kMixedWith, the right attribute, kMixedAn or kMixedA, its type,
// kMixedOne, the operator, kMixedAsTexts, then kMixedChose, the tuples it
// chose, kMixedOf, of how many, kMixedChoseTail.
inline constexpr std::string_view kMixedCompares = " compares ";
inline constexpr std::string_view kMixedAn = ", an ";
inline constexpr std::string_view kMixedA = ", a ";
inline constexpr std::string_view kMixedWith = " attribute, with ";
inline constexpr std::string_view kMixedOne = " one: ";
inline constexpr std::string_view kMixedAsTexts =
    " compares their cells as texts, so only cells written alike match";
inline constexpr std::string_view kMixedChose = " (";
inline constexpr std::string_view kMixedOf = " of ";
inline constexpr std::string_view kMixedChoseTail = " tuples here)";
// A union or difference whose same-named attributes differ in type: the
// operator, kTypesDiffer, the attribute, kIsOnTheLeft, the left type,
// kOnTheLeftAnd, the right type, kOnTheRight, then kTypesUnion or
// kTypesDifference.
inline constexpr std::string_view kTypesDiffer =
    " takes attributes of the same names whose types differ: ";
inline constexpr std::string_view kTypesUnion =
    "; the result keeps the left's types, and tuples are compared as texts";
inline constexpr std::string_view kTypesDifference =
    "; tuples are compared as texts, so only a tuple written alike on the right removes one";
// Parentheses around a name alone: "`( NAME )`", kLoneName, the name,
// kLoneNameExample, the name, kLoneNameTail; in a query, kCopyHint, the name,
// " + ", the name and ")" after it.
inline constexpr std::string_view kLoneName = ": parentheses hold an operation such as ( ";
inline constexpr std::string_view kLoneNameExample = " * b ), not a name alone: write ";
inline constexpr std::string_view kLoneNameTail = " without them";
// select, project or rename inside parentheses: the word, kNestedForm, the
// inner step, kNestedFormTail.
inline constexpr std::string_view kNestedForm =
    " inside parentheses is looked up as a relation name: parentheses hold a relation name, "
    "+ - or * and an operand (only rename takes any form after it); store the inner step under "
    "a name first: inner <- ";
// The same where an operand of + - or * was wanted.
inline constexpr std::string_view kNestedOperand =
    " is looked up as a relation name: an operand of + - or * is a relation name or "
    "( name op operand ); store the inner step under a name first: inner <- ";
inline constexpr std::string_view kNestedFormTail = " ; then write inner in its place";
// JOIN: the word, kJoin, the left operand, " * ", the right operand, kJoinTail.
inline constexpr std::string_view kJoin =
    " is no operator of this language: a join is a product, then a select of the tuples that "
    "match, as in select ( a == b ) ( ";
inline constexpr std::string_view kJoinTail =
    " ) with a of the one and b of the other (rename one first when they share the name); "
    ".help join shows it";
// `and` or `or` in a condition, after kAfterThird: kAnd, the first
// comparison, kAndMiddle, the operand, kAndThen, the second comparison,
// kAndTail; or kOrHead, the first, kOrMiddle, the operand, kOrSecond, the
// second, kOrMiddle, the operand, kOrTail.
inline constexpr std::string_view kAnd = "; for both, select from a select: s <- select ( ";
inline constexpr std::string_view kAndMiddle = " ) ";
inline constexpr std::string_view kAndThen = " ; then select ( ";
inline constexpr std::string_view kAndTail = " ) s";
inline constexpr std::string_view kOrHead =
    "; for either, two selects and a union: a <- select ( ";
inline constexpr std::string_view kOrSecond = " ; b <- select ( ";
inline constexpr std::string_view kOrTail = " ; then a + b";
// Where the note kOnEmpty points at stands more than once on the line:
// the ordinal before it.
inline constexpr std::string_view kOrdinals[] = {"the first ", "the second ", "the third ",
                                                 "the fourth ", "the fifth "};
// Printed as: the form's token, kOnEmpty, the token of the note it follows,
// kOnEmptyTail.
inline constexpr std::string_view kOnEmpty =
    " works on the empty relation an operand gave (see the note on ";
inline constexpr std::string_view kOnEmptyTail = "), so nothing of it is checked";

}  // namespace msg::explain

// The checker (dbms-check): its reports, its grading and its usage texts.
// A report is built from these pieces around names, counts and tuples; the
// results are named by the labels (kQueryResult...).
namespace msg::check {

inline constexpr std::string_view kProgramVersion = "dbms-check ";  // then the version
inline constexpr std::string_view kDescription =
    "Is a query right? Compares a QUERY with a REFERENCE on a database and, when their\n"
    "results differ, shrinks the database to a small one on which they still differ\n"
    "(1-minimal: without any one of its tuples they agree), printed as a script that\n"
    "OPEN loads, with both results on it. Each is an expression as it stands right of\n"
    "<-, or a whole statement name <- expression ;.\n"
    "  dbms-check grade KEY SUBMISSION...   grades a class against a key instead.\n"
    "Exit status: 0 the same result, 1 different, 2 on a usage error or when a query\n"
    "could not be evaluated.";
inline constexpr std::string_view kGradeDescription =
    "Grades submissions against a key: a verdict and points per exercise, a table per\n"
    "submission, and with --json the results in the format grading platforms read.\n"
    "Exit status: 0 when every submission was graded, 1 when one could not be read,\n"
    "2 when the key cannot be used.";
inline constexpr std::string_view kDbOption =
    "replay SCRIPT.txt first, quietly, so that the queries see that database";
inline constexpr std::string_view kSetOption =
    "compare the results as sets: repeated tuples are ignored";
inline constexpr std::string_view kSaveOption =
    "write the counterexample to NAME.txt, as SAVE would, for OPEN NAME ;";
inline constexpr std::string_view kQueryOption =
    "an expression as it stands right of <-, a whole statement name <- expression ;, or "
    "statements on lines of their own, the last storing the result";
inline constexpr std::string_view kReferenceOption = "what QUERY is compared with, written alike";
inline constexpr std::string_view kSearchOption =
    "when the results agree, try up to N random small databases of the relations read, and "
    "shrink the first that tells them apart";
inline constexpr std::string_view kSeedOption =
    "seed of the random databases: the same seed gives the same databases (default 1)";
inline constexpr std::string_view kTimeLimitOption =
    "processor time each statement may take, in seconds (default 2)";
inline constexpr std::string_view kMemoryLimitOption =
    "address space the evaluations may take, in MiB (default 2048; 0 for no limit)";
inline constexpr std::string_view kShrinkLimitOption =
    "time the shrinking of a counterexample may take, in seconds (default 10); past it, the "
    "database is shown as far as it was shrunk";
inline constexpr std::string_view kKeyOption =
    "the key: exercises with their points, databases and accepted answers (TOML)";
inline constexpr std::string_view kSubmissionsOption =
    "scripts of statements; the answer to an exercise is the query that stores its name";
inline constexpr std::string_view kJsonOption =
    "write the results to FILE in the grading platforms' format (score, tests)";
inline constexpr std::string_view kFeedbackOption =
    "print the feedback on every answer that is not correct under its table";
// Usage errors and notes, on standard error: kProgram, then the text.
inline constexpr std::string_view kProgram = "dbms-check: ";
inline constexpr std::string_view kSeeHelp = " (see dbms-check --help)";
inline constexpr std::string_view kTwoQueries =
    "give a QUERY and a REFERENCE, or: grade KEY SUBMISSION...";
inline constexpr std::string_view kCannotRead = "cannot read ";
inline constexpr std::string_view kCannotWrite = "cannot write ";
inline constexpr std::string_view kNoteLead = "note: ";
inline constexpr std::string_view kScriptNameBlank =
    "a script name holds no blanks (OPEN could not name it either)";
inline constexpr std::string_view kScriptFatal = "the script stopped at a fatal line: ";
inline constexpr std::string_view kScriptExit =
    "the script ends the run at an EXIT line, so no query can run after it";

// The names the queries of the command line and the accepted answers of a
// key store their results under, when given as expressions.
inline constexpr std::string_view kQueryTarget = "query";
inline constexpr std::string_view kReferenceTarget = "reference";
inline constexpr std::string_view kExpectedTarget = "expected";

// Reports.
inline constexpr std::string_view kQueryResult = "The query's result";
inline constexpr std::string_view kQueryResultLower = "the query's result";
inline constexpr std::string_view kReferenceResult = "The reference's result";
inline constexpr std::string_view kReferenceResultLower = "the reference's result";
inline constexpr std::string_view kYourAnswer = "Your answer";
inline constexpr std::string_view kYourAnswerLower = "your answer";
inline constexpr std::string_view kExpectedResult = "The expected result";
inline constexpr std::string_view kExpectedResultLower = "the expected result";
inline constexpr std::string_view kTheQuery = "The query";
inline constexpr std::string_view kTheQueryLower = "the query";
inline constexpr std::string_view kTheReferenceLower = "the reference";
inline constexpr std::string_view kYourStatements = "your statements";
inline constexpr std::string_view kNotesOn = "The explainer's notes on ";
inline constexpr std::string_view kTheReference = "The reference";
inline constexpr std::string_view kIt = "It";
inline constexpr std::string_view kThatStatement = "That statement";
inline constexpr std::string_view kSame = "Same result";
inline constexpr std::string_view kOnThisDatabase = " on this database: ";
inline constexpr std::string_view kAgreeOnRandomHead = "They agree on ";
inline constexpr std::string_view kAgreeOnRandomTail =
    " random small databases of the relations they read as well, which is no proof that they "
    "always agree.\n";
inline constexpr std::string_view kNoProof =
    "That they agree on this database is no proof that they always do: --search N tries N "
    "random small databases as well.\n";
inline constexpr std::string_view kDifferentAttributes = "Different attributes";
inline constexpr std::string_view kOtherOrder = "The same attributes in another order";
inline constexpr std::string_view kInOrderDiffer =
    "Put in the same order, the tuples differ as well.\n";
inline constexpr std::string_view kInOrderSame =
    "Put in the same order, the tuples are the same: list the attributes as ";
inline constexpr std::string_view kInOrderSameTail = " (with project, for instance).\n";
inline constexpr std::string_view kRandomTellsApartHead = "But random small database number ";
inline constexpr std::string_view kRandomTellsApartTail = " tells them apart.\n";
inline constexpr std::string_view kDifferentTuples = "Different tuples";
inline constexpr std::string_view kDifferentResults = "Different results";
inline constexpr std::string_view kSameHereHead =
    ": the same on this database, but random small database number ";
inline constexpr std::string_view kStillDiffer = "They still differ on this database of ";
inline constexpr std::string_view kMinimal =
    ", and agree once any one of its tuples is removed:\n";
inline constexpr std::string_view kNotMinimal =
    " (shrinking stopped at its time limit, so some of its tuples may not be needed):\n";
inline constexpr std::string_view kUnwritable = "(It cannot be written as a script as it is: ";
inline constexpr std::string_view kRelationNameHead = "relation ";
inline constexpr std::string_view kNoRelationsRead =
    "(no relation: the results differ without reading any)\n";
inline constexpr std::string_view kHas = " has ";
inline constexpr std::string_view kNo = "no";
inline constexpr std::string_view kTuple = " tuple";
inline constexpr std::string_view kTuples = " tuples";
inline constexpr std::string_view kOf = " of ";
inline constexpr std::string_view kIn = " in ";
inline constexpr std::string_view kNoAttributes = "no attributes";
inline constexpr std::string_view kOnlyIn = "Only in ";
inline constexpr std::string_view kNotAsOften = "In both, but not as often:\n";
inline constexpr std::string_view kTimesIn = " times in ";
inline constexpr std::string_view kAndMore = "and";
inline constexpr std::string_view kMoreTuple = " more tuple";
inline constexpr std::string_view kMoreTuples = " more tuples";
inline constexpr std::string_view kNotEvaluable = " could not be evaluated:\n";
inline constexpr std::string_view kNotAQueryHead = "not a query statement (name <- expression ;): ";
inline constexpr std::string_view kNotAQueryTail =
    " (only queries run, and only the last line may be an expression alone)";
inline constexpr std::string_view kOverTimeHead = " went over the time limit (";
inline constexpr std::string_view kOverTimeTail = " of processor time for a statement).\n";
inline constexpr std::string_view kOverMemory = " went over the memory limit.\n";

// The key.
inline constexpr std::string_view kLine = ", line ";
inline constexpr std::string_view kKeyNotText = " must be a text";
inline constexpr std::string_view kKeyNotTexts = " must be a text or a list of texts";
inline constexpr std::string_view kKeyNotNumber = " must be a number, 0 or more";
inline constexpr std::string_view kKeyNotFlag = " must be true or false";
inline constexpr std::string_view kTimeLimitZero = "time_limit must be more than 0 seconds";
inline constexpr std::string_view kNotAnOperator =
    " is not an operator: name select, project, rename, union, difference or product";
inline constexpr std::string_view kDatabaseNameBlank =
    "a database is named as OPEN names a script: one token, without blanks";
inline constexpr std::string_view kUnknownTopKey =
    " is not a key of this file: before the exercises stand databases, set, search and "
    "time_limit";
inline constexpr std::string_view kUnknownExerciseKey =
    " is not a key of an exercise: name, points, databases, answers, set, search, time_limit, "
    "must_use and must_not_use";
inline constexpr std::string_view kExerciseNameBlank =
    "an exercise's name is the relation its answer stores: one token, without quotes";
inline constexpr std::string_view kExerciseNoName = "the exercise has no name";
inline constexpr std::string_view kExerciseNoAnswer = ": the exercise has no answers";
inline constexpr std::string_view kExerciseNoDatabase =
    ": the exercise has no databases, and the key names none before its exercises";
inline constexpr std::string_view kKeyNoExercise = "the key has no [[exercise]]";
inline constexpr std::string_view kExerciseNotTable = "exercise must be a table: [[exercise]]";
inline constexpr std::string_view kExerciseTwice = ": a second exercise of this name";
inline constexpr std::string_view kKeyDatabaseHead = "the key's database ";
inline constexpr std::string_view kDatabaseUnusable = " cannot be used, and the key not without it";
inline constexpr std::string_view kAnswerUnusableHead = ": accepted answer ";
inline constexpr std::string_view kAnswerUnusableMiddle = " cannot be evaluated on ";

// Grading.
inline constexpr std::string_view kSubmissionTooLarge = "too large to be a script (over 16 MiB)";
inline constexpr std::string_view kUnreadable = "cannot be read: ";
inline constexpr std::string_view kPointsOf = " of ";
inline constexpr std::string_view kPoints = " points";
inline constexpr std::string_view kVerdictCorrect = "correct";
inline constexpr std::string_view kVerdictDifferent = "different result";
inline constexpr std::string_view kVerdictNotEvaluable = "not evaluable";
inline constexpr std::string_view kVerdictMissing = "missing";
inline constexpr std::string_view kVerdictOverTime = "over the time limit";
inline constexpr std::string_view kVerdictOverMemory = "over the memory limit";
inline constexpr std::string_view kVerdictBreaksRule = "breaks an operator rule";
inline constexpr std::string_view kVerdictStopped = "stopped";
inline constexpr std::string_view kYourStatement = "Your statement: ";
inline constexpr std::string_view kInStatement = "It reads what this statement stores: ";
inline constexpr std::string_view kCannotEvaluate = "It could not be evaluated:\n";
inline constexpr std::string_view kMissingHead = "No query of the submission stores ";
inline constexpr std::string_view kMissingTail =
    " (an answer is written as a query that stores the exercise's name).\n";
inline constexpr std::string_view kMustUseHead = "It does not use ";
inline constexpr std::string_view kMustUseTail = ", which this exercise asks for.\n";
inline constexpr std::string_view kMustNotUseHead = "It uses ";
inline constexpr std::string_view kMustNotUseTail = ", which this exercise does not allow.\n";
inline constexpr std::string_view kCorrect =
    "Correct: the same result as an accepted answer on every database.\n";
inline constexpr std::string_view kCorrectSearchedHead =
    "Correct: the same result as an accepted answer on every database, and on ";
inline constexpr std::string_view kCorrectSearchedTail = " random small databases.\n";
inline constexpr std::string_view kOnDatabase = "On ";
inline constexpr std::string_view kSilenced =
    "Its grading did not stop at the time limit, and was ended.\n";
inline constexpr std::string_view kStoppedHead = "Its grading ended the grading process (";
inline constexpr std::string_view kBySignal = "signal ";
inline constexpr std::string_view kWithStatus = "exit status ";

}  // namespace msg::check
