// Relation to CSV; see csv_export.h.
#include "companions/csv/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "companions/csv/destination.h"
#include "companions/csv/report.h"
#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "shell/line_runner.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "shell/tokenizer.h"
#include "store/messages.h"

namespace {

// What the export's query stores its result as; the newest relation of the
// name is the one it made, whatever the script named so.
constexpr std::string_view kResultName = "export";

// "the replay ends at this line: LINE", at the script line where it ended,
// then the message that ended it.
void reportEnding(const std::string& file, const LineOutcome& ended) {
    std::string where = placeText(ended.place);
    std::string_view head = ended.end == LineEnd::SessionEnded && ended.status == 0
                                ? msg::kCsvReplayExit
                                : msg::kCsvReplayEnded;
    report(where.empty() ? file : where, std::string(head) + ended.place.line);
    if (!ended.message.empty()) {
        std::string text = ended.message + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

bool readable(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    if (!ok) {
        why = std::strerror(EISDIR);
    }
    return ok;
}

class Exporter {
  public:
    explicit Exporter(const ExportOptions& options) : options_(options) {}
    int run();

  private:
    bool replay(DBEngine& engine);
    bool evaluate(DBEngine& engine, Relation& result);
    bool write(const Relation& relation, Destination& destination);

    const ExportOptions& options_;
    std::string name_;  // as OPEN takes it
    std::string file_;  // name_ + ".txt"
};

bool Exporter::replay(DBEngine& engine) {
    LineOutcome replayed = replayQuietly(name_, engine);
    if (replayed.endsRun || replayed.end != LineEnd::Ran) {
        reportEnding(file_, replayed);
        return false;
    }
    if (replayed.fileFailure) {
        const LineReport& failure = *replayed.fileFailure;
        if (failure.place.file.empty()) {
            // The script itself could not be read (all of it, or from some line on).
            report(file_, msg::kCsvCannotRead);
        } else {
            // A script it opens failed: the shell would go on without its rows,
            // and end with status 1.
            report(placeText(failure.place), failure.message);
        }
        return false;
    }
    return true;
}

bool Exporter::evaluate(DBEngine& engine, Relation& result) {
    const std::string& wanted = options_.relation;
    std::vector<std::string_view> tokens = tokenize(wanted);
    // One token is a relation name, as SHOW takes it.
    const Relation* named = tokens.size() == 1 ? engine.findRelation(tokens.front()) : nullptr;
    if (named != nullptr) {
        result = *named;
        if (result.getSize() == 0) {
            report(file_, std::string(msg::kCsvNoAttributes) + wanted);
            return false;
        }
        return true;
    }
    // As a query stores it: what `export <- EXPRESSION ;` would hold.
    std::string line(kResultName);
    line += " <- ";
    line += wanted;
    line += " ;";
    LineOutcome outcome;
    {
        QuietOutput quiet;
        outcome = runLine(line, engine);
    }
    std::string_view failure;
    if (outcome.end != LineEnd::Ran) {
        failure = outcome.message;
    } else if (outcome.reported) {
        // A failure reported on the way (a name of no relation, operands that
        // do not fit): the result is not what the expression says.
        failure = outcome.reported->message;
    }
    if (outcome.end != LineEnd::Ran || outcome.reported) {
        report(file_, std::string(msg::kCsvEvaluationFailed) + wanted);
        if (!failure.empty()) {
            std::string text = std::string(failure) + "\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
        return false;
    }
    std::vector<Relation*> stored = engine.relationsNamed(kResultName);
    result = *stored.back();
    if (result.getSize() == 0) {
        if (tokens.size() == 1) {
            report(file_, std::string(msg::kCsvNoRelation) + wanted);
        } else {
            report(file_, std::string(msg::kCsvEmptyResult) + wanted);
        }
        return false;
    }
    return true;
}

bool Exporter::write(const Relation& relation, Destination& destination) {
    const std::vector<Attribute>& attributes = relation.attributeList();
    bool alone = attributes.size() == 1;
    std::string_view end = options_.crlf ? "\r\n" : "\n";
    std::string row;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i > 0) {
            row += options_.delimiter;
        }
        appendCsvField(row, attributes[i].nameRef(), options_.delimiter, alone);
    }
    row += end;
    destination.write(row);
    std::size_t tuples = relation.tupleCount();
    for (std::size_t t = 0; t < tuples; ++t) {
        row.clear();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (i > 0) {
                row += options_.delimiter;
            }
            const Attribute& a = attributes[i];
            appendCsvField(row, t < a.cellCount() ? a.cell(t) : std::string_view(),
                           options_.delimiter, alone);
        }
        row += end;
        destination.write(row);
    }
    if (!destination.finish()) {
        if (!destination.problem().empty()) {
            report("", destination.problem());
        }
        return false;
    }
    return true;
}

int Exporter::run() {
    name_ = options_.script;
    file_ = name_ + ".txt";
    std::string why;
    if (!readable(file_, why)) {
        // "db.txt" for the script db: the name as a file shows it.
        std::string other;
        if (name_.ends_with(".txt") && readable(name_, other)) {
            name_.resize(name_.size() - 4);
            file_ = options_.script;
        } else {
            report(file_, std::string(msg::kCsvCannotRead) + why);
            return 1;
        }
    }
    // OPEN takes the script's name as one token: a name with white space in
    // it would replay the file its first word names instead, and an empty
    // one would name ";".
    if (name_.empty() || std::any_of(name_.begin(), name_.end(), isWhiteSpace)) {
        report(file_, msg::kCsvScriptNameBlank);
        return 1;
    }
    // Checked before the replay: a folder, or the script itself, as -o.
    Destination destination(options_.output, {file_});
    if (!destination.problem().empty()) {
        report("", destination.problem());
        return 1;
    }
    // A shell reading a script: a fatal line ends the replay.
    DBEngine engine(RunSettings{ErrorPolicy::EndRun, nullptr, false});
    Relation result("TEMP");
    try {
        {
            QuietOutput quiet;
            loadSampleCatalogue(engine);
        }
        if (!replay(engine) || !evaluate(engine, result)) {
            return 1;
        }
    } catch (const std::bad_alloc&) {
        report(file_, msg::kOutOfMemory);
        return 1;
    }
    return write(result, destination) ? 0 : 1;
}

}  // namespace

void appendCsvField(std::string& row, std::string_view field, char delimiter, bool alone) {
    bool quote = field.empty() ? alone
                               : field.find_first_of("\"\r\n") != std::string_view::npos ||
                                     field.find(delimiter) != std::string_view::npos;
    if (!quote) {
        row += field;
        return;
    }
    row += '"';
    for (char c : field) {
        if (c == '"') {
            row += '"';
        }
        row += c;
    }
    row += '"';
}

int exportCsv(const ExportOptions& options) {
    Exporter exporter(options);
    return exporter.run();
}
