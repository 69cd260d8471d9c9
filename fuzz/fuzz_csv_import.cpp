// Coverage-guided fuzzing of dbms-csv import.
//
// An input is a CSV file with the import's options chosen by its first two
// bytes: the delimiter (, ; tab or blank), --tidy-names, --replace-quote "'",
// --names or --rename with one to four names (one of them holding a blank,
// at times), and --key of the first name. The rest of the input is the file.
// Every import either
//   - is refused (status 1): its last line says where the problem stands (a
//     row, or the option or header at fault), and nothing is written; or
//   - writes a script (status 0) whose every line runs through the line
//     runner to its end without reporting a failure, and whose export (dbms-csv export, in-process)
//     gives back the file's records, with the double quotes --replace-quote replaced, under names
//     that are the header's, the given ones, or (with
//     --tidy-names) names the language can hold that neither begin nor end
//     with an invisible format character (a byte-order mark, say).
// A broken property aborts, which libFuzzer reports with its input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companions/csv/csv_export.h"
#include "companions/csv/csv_import.h"
#include "companions/csv/csv_reader.h"
#include "companions/csv/report.h"
#include "engine/db_engine.h"
#include "fuzz_support.h"
#include "language/statement_text.h"
#include "shell/line_runner.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"

namespace {

using fuzzsupport::fail;
using Records = std::vector<std::vector<std::string>>;

Records recordsOf(const std::string& path, char delimiter) {
    Records records;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot read back", path);
    }
    CsvReader reader(delimiter);
    CsvReader::Result result = reader.read(fd, [&](const std::vector<std::string_view>& fields) {
        records.emplace_back(fields.begin(), fields.end());
        return true;
    });
    ::close(fd);
    if (result != CsvReader::Result::Done) {
        fail("the file read back is no CSV", path);
    }
    return records;
}

// True when `name` begins or ends with a format character.
bool framedByFormat(std::string_view name) {
    if (formatCharacterAt(name) != 0) {
        return true;
    }
    for (std::size_t length = 2; length <= 4 && length <= name.size(); ++length) {
        if (formatCharacterAt(name.substr(name.size() - length)) == length) {
            return true;
        }
    }
    return false;
}

std::string lastLine(std::string_view text) {
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::size_t start = text.rfind('\n');
    return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

void checkRefusal(const std::string& said, const std::string& output) {
    std::string refusal = lastLine(said);
    bool placed = refusal.find("row ") != std::string::npos ||
                  refusal.find("--names") != std::string::npos ||
                  refusal.find("--rename") != std::string::npos ||
                  refusal.find("--key") != std::string::npos ||
                  refusal.find("no header row") != std::string::npos;
    if (!placed) {
        fail("a refusal does not say where it stands", said);
    }
    for (const auto& entry : std::filesystem::directory_iterator(fuzzsupport::scratch())) {
        if (entry.path().filename() != "in.csv") {
            fail("a refused import left a file", entry.path().string() + "\n" + output);
        }
    }
}

// Each line of the script through the line runner, as a shell reading it
// would run it: every one must run to its end without reporting a failure.
void replayWithoutAMessage(const std::string& script) {
    DBEngine engine(RunSettings{ErrorPolicy::EndRun, nullptr, false});
    QuietOutput quiet;
    loadSampleCatalogue(engine);
    std::string_view rest = script;
    std::size_t number = 0;
    while (!rest.empty()) {
        std::size_t feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
        ++number;
        LineOutcome outcome = runLine(line, engine);
        if (outcome.end != LineEnd::Ran || outcome.reported) {
            std::string detail = "line " + std::to_string(number) + ": " + std::string(line);
            detail += "\n";
            detail += outcome.reported ? outcome.reported->message : outcome.message;
            fail("a line of the script did not run quietly", detail);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Bytes bytes(data, size);
    unsigned char choice = bytes.next();
    unsigned char names = bytes.next();
    ImportOptions options;
    options.delimiter = ",;\t "[choice & 3];
    options.tidyNames = (choice & 4) != 0;
    options.replaceQuote = (choice & 8) != 0 ? "'" : "";
    std::vector<std::string> given;
    given.reserve(4);
    for (int i = 0; i < 1 + (names & 3); ++i) {
        given.push_back((names & 4) != 0 && i == 1 ? "n 2" : "n" + std::to_string(i + 1));
    }
    if ((choice & 16) != 0) {
        options.namesGiven = true;
        options.names = given;
    } else if ((choice & 32) != 0) {
        options.renameGiven = true;
        options.renames = given;
    }
    if ((choice & 64) != 0) {
        options.keys.push_back(options.namesGiven || options.renameGiven ? given.front() : "a");
    }
    std::string_view csv = bytes.rest();

    fuzzsupport::emptyScratch();
    std::string in = (fuzzsupport::scratch() / "in.csv").string();
    std::string script = (fuzzsupport::scratch() / "out.txt").string();
    fuzzsupport::writeFile(in, csv);
    options.file = in;
    options.table = "fz";
    options.output = script;
    ImportOutcome imported = importCsv(options);
    std::string said = std::move(imported.said);
    int status = imported.status;
    if (status != 0) {
        checkRefusal(said, std::string(csv));
        return 0;
    }
    std::string text = fuzzsupport::readFile(script);
    replayWithoutAMessage(text);

    ExportOptions back;
    back.script = (fuzzsupport::scratch() / "out").string();
    back.relation = "fz";
    back.output = (fuzzsupport::scratch() / "back.csv").string();
    back.delimiter = options.delimiter;
    captureReports(&said);
    status = exportCsv(back);
    captureReports(nullptr);
    if (status != 0) {
        fail("the export of an imported script failed", said + "\n" + text);
    }
    Records original = recordsOf(in, options.delimiter);
    Records exported = recordsOf(back.output, options.delimiter);
    if (exported.empty()) {
        fail("the export holds no header", text);
    }
    std::vector<std::string> header = exported.front();
    exported.erase(exported.begin());
    std::vector<std::string> expectedHeader;
    if (options.namesGiven) {
        expectedHeader = options.names;
    } else {
        expectedHeader = original.front();
        original.erase(original.begin());
        if (options.renameGiven) {
            expectedHeader = options.renames;
        }
    }
    for (auto& record : original) {
        for (std::string& field : record) {
            if (!options.replaceQuote.empty()) {
                for (char& c : field) {
                    c = c == '"' ? '\'' : c;
                }
            }
        }
    }
    if (exported != original) {
        fail("the export differs from the file's records", text);
    }
    if (header.size() != expectedHeader.size()) {
        fail("the export's header has another number of names", text);
    }
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (options.tidyNames ? nameProblem(header[i]).has_value() || framedByFormat(header[i])
                              : header[i] != expectedHeader[i]) {
            fail("the export's header differs", header[i] + " for " + expectedHeader[i]);
        }
    }
    return 0;
}
