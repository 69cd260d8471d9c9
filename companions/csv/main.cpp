// dbms-csv: CSV in and out beside the shell.
//
//   dbms-csv import FILE.csv [--names a,b,c | --rename a,b,c] [--tidy-names]
//                   [--replace-quote CHAR] [--table NAME] [--key COL[,COL]] [-o NAME.txt]
//   dbms-csv export SCRIPT ( RELATION | EXPRESSION ) [-o FILE.csv]
//
// Exit status: 0 done, 1 refused (a message on standard error and nothing
// written), 2 a usage error (a one-line hint).
#include <signal.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "companions/csv/csv_export.h"
#include "companions/csv/csv_import.h"
#include "companions/csv/messages.h"
#include "companions/csv/report.h"
#include "store/messages.h"
#include "store/version.h"

namespace {

// Parses the command line into the options of one subcommand, runs it and returns its status as
// the exit status. The delimiter and the replacement character are checked during parsing, so a
// bad one ends as a usage error before any file is opened. Name lists and delimiters are held as
// raw text in local strings and converted only once the whole command line has parsed. Import
// hands back its messages for main to print.
constexpr std::string_view kVersionHead = "dbms-csv ";  // then the version

// "," ";" "tab" or "\t", "space", or any one byte but a double quote, a line
// break or NUL.
char delimiterOf(const std::string& text) {
    if (text == "tab" || text == "\\t") {
        return '\t';
    }
    if (text == "space") {
        return ' ';
    }
    // Needs a text that is not empty: delimiterCheck has refused an empty option by now, and the
    // default is a comma.
    return text.front();
}

std::string delimiterCheck(const std::string& text) {
    // The words must pass before the size test below, which would refuse them for being longer
    // than one byte.
    if (text == "tab" || text == "\\t" || text == "space") {
        return "";
    }
    if (text.size() != 1 || text == "\"" || text == "\n" || text == "\r") {
        return msg::fill(msg::kCsvDelimiter, text);
    }
    return "";
}

// One character (a byte, or one UTF-8 character of several) that a value of
// a script may hold.
std::string replaceQuoteCheck(const std::string& text) {
    // The cast matters where char is signed: a lead byte such as 0xC3 would otherwise be negative
    // and fail every comparison below.
    auto lead = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    // The lead byte of a UTF-8 character gives its length. For "é", the bytes C3 A9, the lead is
    // at least 0xC0 but below 0xE0, so the length is 2 and matches the text's size; "ab" has
    // length 1 but size 2 and is refused.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The explicit size 4 keeps the NUL in the searched set; without it the literal would end
    // there.
    if (text.empty() || text.size() != length ||
        text.find_first_of(std::string_view("\"\n\r\0", 4)) != std::string::npos) {
        return std::string(msg::kCsvReplaceQuote);
    }
    return "";
}

// "a, b,c" -> a b c: names split at commas, blanks around them dropped.
std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        // After the last comma the count is npos, which takes the rest of the list.
        std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
        std::size_t first = name.find_first_not_of(' ');
        std::size_t last = name.find_last_not_of(' ');
        // An empty or blank piece is kept as an empty name, so positions still match the columns:
        // "a,,b" gives three names, the second one empty, and an empty list gives one empty name.
        names.push_back(first == std::string::npos ? "" : name.substr(first, last - first + 1));
        if (comma == std::string::npos) {
            return names;
        }
        start = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe behind standard output is reported as a failed write.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{"CSV import and export for dbms command scripts."};
    app.name("dbms-csv");
    app.set_version_flag("--version", std::string(kVersionHead) + std::string(kDbmsVersion));
    // Exactly one subcommand must be given, which is why the code after parsing can take export
    // for granted when import was not parsed.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 done; 1 refused (message on standard error, nothing written); 2 usage "
        "error.");

    ImportOptions in;
    std::string inNames;
    std::string inDelimiter = ",";
    CLI::App* import = app.add_subcommand(
        "import",
        "Write the command script (CREATE TABLE, then INSERT INTO per row) of a CSV file.");
    import->add_option("FILE", in.file, "CSV file to read (- for standard input)")->required();
    CLI::Option* names = import->add_option(
        "--names", inNames, "attribute names a,b,c (the first row is then data, not a header)");
    std::string inRenames;
    CLI::Option* renames = import->add_option(
        "--rename", inRenames,
        "attribute names a,b,c in place of the header's, in order (the header stays no data)");
    // Giving both options is a parse error, so namesGiven and renameGiven are never both true.
    renames->excludes(names);
    import->add_flag("--tidy-names", in.tidyNames,
                     "make a name of every header the language cannot hold: blanks and the like "
                     "become _, a name taken twice gets a number (the changes go to standard "
                     "error)");
    import
        ->add_option("--replace-quote", in.replaceQuote,
                     "write CHAR in place of each double quote inside a value (a script cannot "
                     "hold one)")
        ->type_name("CHAR")
        ->check(CLI::Validator(replaceQuoteCheck, "CHAR"));
    import->add_option("--table", in.table, "relation name (default: the file's base name)");
    std::string inKeys;
    CLI::Option* keys =
        import->add_option("--key", inKeys, "attribute(s) a or a,b for PRIMARY KEY ( a , b )");
    import->add_option("-o,--output", in.output,
                       "write the script to this file, all or nothing (default: standard output)");
    import->add_option("-d,--delimiter", inDelimiter, "field delimiter: , ; tab, space or another")
        ->check(CLI::Validator(delimiterCheck, "CHAR"));

    ExportOptions ex;
    std::string exDelimiter = ",";
    CLI::App* exporting = app.add_subcommand(
        "export", "Replay SCRIPT.txt and write one relation, or an expression's result, as CSV.");
    exporting
        ->add_option("SCRIPT", ex.script, "script to replay: SCRIPT.txt, as OPEN SCRIPT ; reads it")
        ->required();
    exporting
        ->add_option(
            "RELATION", ex.relation,
            "a relation name or a query expression, e.g. 'select ( credits > \"3\" ) courses'")
        ->required();
    exporting->add_option("-o,--output", ex.output,
                          "write the CSV to this file, all or nothing (default: standard output)");
    exporting
        ->add_option("-d,--delimiter", exDelimiter, "field delimiter: , ; tab, space or another")
        ->check(CLI::Validator(delimiterCheck, "CHAR"));
    exporting->add_flag("--crlf", ex.crlf, "end records with CR LF (default: LF)");

    // The help and version exceptions derive from ParseError, so their handlers have to come
    // first; otherwise asking for help would exit with 2 as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        report("", msg::fill(msg::kCsvHint, e.what()));
        return 2;
    }

    try {
        if (import->parsed()) {
            in.delimiter = delimiterOf(inDelimiter);
            // The count tells an option that was given from one left out, even when its text is
            // empty.
            in.namesGiven = names->count() > 0;
            if (in.namesGiven) {
                in.names = splitNames(inNames);
            }
            in.renameGiven = renames->count() > 0;
            if (in.renameGiven) {
                in.renames = splitNames(inRenames);
            }
            if (keys->count() > 0) {
                in.keys = splitNames(inKeys);
            }
            ImportOutcome imported = importCsv(in);
            // Written by size and on every outcome, since a successful import may also have notes
            // on the types it chose.
            std::fwrite(imported.said.data(), 1, imported.said.size(), stderr);
            return imported.status;
        }
        ex.delimiter = delimiterOf(exDelimiter);
        return exportCsv(ex);
    } catch (const std::bad_alloc&) {
        // Memory running out in either command ends with a message and status 1 instead of an
        // uncaught exception.
        report("", msg::kOutOfMemory);
        return 1;
    }
}
