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
#include "companions/csv/messages.h"
#include "companions/csv/report.h"
#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "engine/script_file.h"
#include "shell/line_runner.h"
#include "shell/quiet_replay.h"
#include "shell/relation_export.h"
#include "shell/sample_catalogue.h"
#include "store/messages.h"

namespace {

// "the replay ends at this line: LINE", at the script line where it ended,
// then the message that ended it.
void reportEnding(const std::string& file, const LineOutcome& ended) {
    std::string where = placeText(ended.place);
    const msg::Template<1>& text = ended.end == LineEnd::SessionEnded && ended.status == 0
                                       ? msg::kCsvReplayExit
                                       : msg::kCsvReplayEnded;
    report(where.empty() ? file : where, msg::fill(text, ended.place.line));
    if (!ended.message.empty()) {
        std::string text = ended.message + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

bool readable(const std::string& path, std::string& why) {
    int error = 0;
    int fd = scriptfile::openToRead(path, error);
    if (fd < 0) {
        why = std::strerror(error);
        return false;
    }
    ::close(fd);
    return true;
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
            report(file_, msg::fill(msg::kCsvCannotRead, ""));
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
    ExportValue value = exportValue(wanted, engine);
    switch (value.end) {
        case ExportValue::End::Ready:
            result = std::move(value.relation);
            return true;
        case ExportValue::End::NoAttributes:
            report(file_, msg::fill(msg::kCsvNoAttributes, wanted));
            return false;
        case ExportValue::End::NoRelation:
            report(file_, msg::fill(msg::kCsvNoRelation, wanted));
            return false;
        case ExportValue::End::EmptyResult:
            report(file_, msg::fill(msg::kCsvEmptyResult, wanted));
            return false;
        case ExportValue::End::Failed:
            break;
    }
    report(file_, msg::fill(msg::kCsvEvaluationFailed, wanted));
    if (!value.failure.empty()) {
        std::string text = value.failure + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    return false;
}

bool Exporter::write(const Relation& relation, Destination& destination) {
    writeCsv(relation, options_.delimiter, options_.crlf ? "\r\n" : "\n",
             [&destination](std::string_view record) { destination.write(record); });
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
            report(file_, msg::fill(msg::kCsvCannotRead, why));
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

int exportCsv(const ExportOptions& options) {
    Exporter exporter(options);
    return exporter.run();
}
