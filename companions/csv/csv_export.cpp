// Relation to CSV; see csv_export.h.
#include "companions/csv/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "companions/csv/destination.h"
#include "companions/csv/report.h"
#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "language/commands.h"
#include "language/expression.h"
#include "shell/dispatcher.h"
#include "shell/sample_catalogue.h"
#include "shell/tokenizer.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

// What the engine printed for the line being replayed, and that line.
struct ReplayWatch {
    std::string printed;
    std::string line;
    // A line that ran out of memory, which the shell reports and goes past.
    std::string outOfMemory;

    void lineDone() {
        if (outOfMemory.empty() && printed.find(msg::kOutOfMemory) != std::string::npos) {
            outOfMemory = line;
        }
    }
};

bool onLine(std::string_view line, void* context) {
    auto* watch = static_cast<ReplayWatch*>(context);
    out().flush();  // what earlier lines printed lands in `printed`, to be dropped
    watch->lineDone();
    watch->printed.clear();
    watch->line.assign(line);
    // SAVE changes no relation; an export writes no file but its own.
    return firstToken(line) != "SAVE";
}

constexpr std::size_t kKeepOfALine = std::size_t{1} << 16;

// Keeps the engine's printing in `watch.printed` for as long as it lives.
class QuietEngine {
  public:
    explicit QuietEngine(ReplayWatch& watch) {
        // A line may print without end (the traces of a large insertion);
        // its last messages are all that is wanted of it.
        out().captureInto(&watch.printed, kKeepOfALine);
        setErrorPolicy(ErrorPolicy::EndRun);
        setLineObserver(onLine, &watch);
    }
    ~QuietEngine() {
        setLineObserver(nullptr, nullptr);
        out().captureInto(nullptr);
    }
    QuietEngine(const QuietEngine&) = delete;
    QuietEngine& operator=(const QuietEngine&) = delete;
};

// The messages of a line without the shell's echo of it in front.
std::string_view withoutEcho(std::string_view printed) {
    for (;;) {
        std::size_t end = printed.find('\n');
        if (end == std::string_view::npos) {
            return printed;
        }
        std::string_view first = printed.substr(0, end);
        if (!first.empty() && first != msg::kPassingArguments && first != msg::kPassingQuery &&
            !first.starts_with(msg::kCommandEcho)) {
            return printed;
        }
        printed.remove_prefix(end + 1);
    }
}

// The last stretch of `text`, from a line start, at most about `most` bytes:
// the messages of a statement come after the insertion traces it printed.
std::string_view lastLines(std::string_view text, std::size_t most) {
    if (text.size() <= most) {
        return text;
    }
    std::string_view tail = text.substr(text.size() - most);
    std::size_t start = tail.find('\n');
    return start == std::string_view::npos ? tail : tail.substr(start + 1);
}

void reportPrinted(std::string_view printed) {
    printed = lastLines(printed, 4096);
    while (!printed.empty() && printed.back() == '\n') {
        printed.remove_suffix(1);
    }
    if (!printed.empty()) {
        std::string text(printed);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

// Failures that evaluating an expression reports without ending it; the
// result is then not what the expression says, so nothing is exported.
constexpr std::string_view kEvaluationFailures[] = {
    msg::kNoSuchRelation,   msg::kNoSuchAttribute,      msg::kUnionIncompatible,
    msg::kDiffIncompatible, msg::kInsertSizes,          msg::kInsertAttributes,
    msg::kShortCondition,   msg::kCompareNotNumberHead, msg::kOutOfMemory,
};

// The first failure message in `printed`, to the end of its line, or empty.
std::string_view evaluationFailure(std::string_view printed) {
    std::size_t first = std::string_view::npos;
    for (std::string_view failure : kEvaluationFailures) {
        first = std::min(first, printed.find(failure));
    }
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view rest = printed.substr(first);
    return rest.substr(0, rest.find('\n'));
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
    ReplayWatch watch_;
};

bool Exporter::replay(DBEngine& engine) {
    std::string line = name_ + " ;";
    try {
        openCMD(TokenList(line), engine);
    } catch (const SessionEnd& end) {
        out().flush();
        if (end.status == 0) {
            report(file_, std::string(msg::kCsvReplayExit) + watch_.line);
        } else {
            report(file_, std::string(msg::kCsvReplayEnded) + watch_.line);
            reportPrinted(withoutEcho(watch_.printed));
        }
        return false;
    } catch (const std::bad_alloc&) {
        report(file_, msg::kOutOfMemory);
        return false;
    }
    out().flush();
    watch_.lineDone();
    if (!watch_.outOfMemory.empty()) {
        report(file_, std::string(msg::kCsvReplayEnded) + watch_.outOfMemory);
        reportPrinted(msg::kOutOfMemory);
        return false;
    }
    // OPEN reports a file that fails part-way as its last words.
    std::string readFailure = std::string(msg::kOpenFailedHead) + file_ + ".\n";
    if (std::string_view(watch_.printed).ends_with(readFailure)) {
        report(file_, msg::kCsvCannotRead);
        return false;
    }
    return true;
}

bool Exporter::evaluate(DBEngine& engine, Relation& result) {
    out().flush();
    watch_.printed.clear();
    // A failure may be followed by the traces of operations around it, so
    // all of what the expression prints is kept (about as much as its result).
    out().captureInto(&watch_.printed);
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
    // As the query assignment hands it on: the expression, then the final ";".
    std::string line = wanted + " ;";
    try {
        result = expression(TokenList(line), engine).relation;
    } catch (const StatementAbandoned&) {
        out().flush();
        report(file_, std::string(msg::kCsvEvaluationFailed) + wanted);
        reportPrinted(watch_.printed);
        return false;
    } catch (const std::bad_alloc&) {
        report(file_, msg::kOutOfMemory);
        return false;
    }
    out().flush();
    std::string_view failure = evaluationFailure(watch_.printed);
    if (!failure.empty()) {
        report(file_, std::string(msg::kCsvEvaluationFailed) + wanted);
        reportPrinted(failure);
        return false;
    }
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
    DBEngine engine;
    Relation result("TEMP");
    {
        QuietEngine quiet(watch_);
        loadSampleCatalogue(engine);
        if (!replay(engine) || !evaluate(engine, result)) {
            return 1;
        }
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
