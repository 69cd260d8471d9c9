// What the web page's worker calls: the session (web_session.h) and the CSV
// companion's import. The worker is the only caller; web/src/dbms.js
// documents the values for a page.
//
// Texts cross into JavaScript as views onto the engine's memory (Uint8Array
// over the WebAssembly heap), which the worker decodes or copies out in one
// pass each: embind's own string conversion walks every byte in
// JavaScript, which for the megabytes a SHOW or an OPEN prints costs more
// than the statement. The small parts of an answer (the outcome, the
// relations, the rows a table shows) come as one JSON text. A view is
// valid until the next call into the session.
//
// An output longer than the caller shows stays here, whole and uncopied:
// only its beginning and end cross, and the rest when asked for
// (`output`). The last kKeptOutputBytes of such outputs are kept.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "companions/csv/csv_import.h"
#include "shell/quiet_replay.h"
#include "store/grammar.h"
#include "web/session/json_text.h"
#include "web/session/web_session.h"

using emscripten::val;

namespace {

const char* endName(LineEnd end) {
    switch (end) {
        case LineEnd::Ran:
            return "ran";
        case LineEnd::Refused:
            return "refused";
        case LineEnd::Fatal:
            return "fatal";
        case LineEnd::SessionEnded:
            return "session-ended";
        case LineEnd::Interrupted:
            return "interrupted";
        case LineEnd::OutOfMemory:
            return "out-of-memory";
        case LineEnd::WorkLimit:
            return "work-limit";
    }
    return "ran";
}

void writePlace(JsonText& json, std::string_view key, const ScriptPlace& place) {
    json.key(key);
    if (place.file.empty()) {
        json.null();
        return;
    }
    json.open('{');
    json.field("file", place.file);
    json.field("line", place.lineNumber);
    json.field("text", place.line);
    json.field("where", placeText(place));
    json.close('}');
}

void writeReport(JsonText& json, std::string_view key, const std::optional<LineReport>& report) {
    json.key(key);
    if (!report) {
        json.null();
        return;
    }
    json.open('{');
    json.field("message", report->message);
    writePlace(json, "place", report->place);
    json.close('}');
}

// The fields of an outcome, into the object being written.
void writeOutcome(JsonText& json, const LineOutcome& outcome) {
    json.field("end", endName(outcome.end));
    json.field("endsRun", outcome.endsRun);
    json.field("status", outcome.status);
    json.field("logged", outcome.logged);
    json.field("message", outcome.message);
    writePlace(json, "place", outcome.place);
    writeReport(json, "reported", outcome.reported);
    writeReport(json, "fileFailure", outcome.fileFailure);
}

// A relation: its name, attributes (name, type as SHOW prints it, key) and
// tuple count, and, with `rows` above 0, its first `rows` tuples as
// "rows": [[cell, ...], ...].
void writeRelation(JsonText& json, const Relation& relation, std::size_t rows) {
    json.open('{');
    json.field("name", relation.nameRef());
    json.key("attributes");
    json.open('[');
    for (const Attribute& attribute : relation.attributeList()) {
        json.open('{');
        json.field("name", attribute.nameRef());
        // As Attribute::typeText() gives it, without making a string.
        json.key("type");
        if (attribute.typeRef() == grammar::kVarchar) {
            json.valueWithNumber(attribute.typeRef(), attribute.getVarcharLength());
        } else {
            json.value(attribute.typeRef());
        }
        json.field("key", attribute.isKey());
        json.close('}');
    }
    json.close(']');
    std::size_t tuples = relation.tupleCount();
    json.field("tuples", tuples);
    if (rows > 0) {
        json.key("rows");
        json.open('[');
        std::size_t shown = tuples < rows ? tuples : rows;
        for (std::size_t i = 0; i < shown; ++i) {
            json.open('[');
            for (const Attribute& attribute : relation.attributeList()) {
                json.value(attribute.cell(i));
            }
            json.close(']');
        }
        json.close(']');
    }
    json.close('}');
}

void writeRelations(JsonText& json, const DBEngine& engine) {
    json.open('[');
    engine.forEachRelation([&](const Relation& relation) { writeRelation(json, relation, 0); });
    json.close(']');
}

// The relations as the page was last told of them, and telling it what
// changed since. Most lines that change them add, replace or take out the
// newest (r <- ..., CLOSE r): the list is sent from the first relation that
// differs on, and the page keeps those before it. What the page was told is
// kept as the values the list shows, so that finding the first that differs
// compares a few short texts a relation, and writes no JSON.
class RelationList {
  public:
    // The JSON list of them all, which the page is to hold from now on.
    void writeWhole(JsonText& json, const DBEngine& engine) {
        sent_.clear();
        writeRelations(json, engine);
        engine.forEachRelation([&](const Relation& relation) { sent_.push_back(told(relation)); });
    }

    // Into `json`: null when the relations are as the page was last told,
    // else { "from": k, "list": [the relations from the k-th on] } (from 0).
    void writeChange(JsonText& json, const DBEngine& engine) {
        std::size_t same = 0;
        std::size_t count = 0;
        engine.forEachRelation([&](const Relation& relation) {
            if (same == count && same < sent_.size() && sameAsTold(relation, sent_[same])) {
                ++same;
            }
            ++count;
        });
        if (same == count && same == sent_.size()) {
            json.null();
            return;
        }
        sent_.resize(same);
        json.open('{');
        json.field("from", same);
        json.key("list");
        json.open('[');
        std::size_t at = 0;
        engine.forEachRelation([&](const Relation& relation) {
            if (at++ >= same) {
                writeRelation(json, relation, 0);
                sent_.push_back(told(relation));
            }
        });
        json.close(']');
        json.close('}');
    }

  private:
    struct Told {
        std::string name;
        std::size_t tuples = 0;
        struct Column {
            std::string name;
            std::string type;
            int length = 0;
            bool key = false;
        };
        std::vector<Column> columns;
    };

    static Told told(const Relation& relation) {
        Told t{relation.nameRef(), relation.tupleCount(), {}};
        for (const Attribute& attribute : relation.attributeList()) {
            t.columns.push_back({attribute.nameRef(), attribute.typeRef(),
                                 attribute.getVarcharLength(), attribute.isKey()});
        }
        return t;
    }

    // Whether writeRelation would write of it what it wrote of `t`.
    static bool sameAsTold(const Relation& relation, const Told& t) {
        const auto& attributes = relation.attributeList();
        if (relation.tupleCount() != t.tuples || relation.nameRef() != t.name ||
            attributes.size() != t.columns.size()) {
            return false;
        }
        for (std::size_t c = 0; c < attributes.size(); ++c) {
            const Attribute& a = attributes[c];
            const Told::Column& column = t.columns[c];
            if (a.isKey() != column.key || a.nameRef() != column.name ||
                a.typeRef() != column.type ||
                (a.typeRef() == grammar::kVarchar && a.getVarcharLength() != column.length)) {
                return false;
            }
        }
        return true;
    }

    std::vector<Told> sent_;
};

// An address of the WebAssembly memory, as the worker reads it (32 bits).
std::uint32_t address(const void* at) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at));
}

val view(std::string_view text) {
    return val(emscripten::typed_memory_view(text.size(), text.data()));
}

// Whether the line may have changed the relations: not a line that was
// refused (it changed nothing), nor one that only printed or wrote a file.
bool mayChangeRelations(const WebSession::Ran& ran) {
    using Statement = ActedOn::Statement;
    if (!ran.shellCommand.empty()) {
        return true;  // .new starts afresh
    }
    if (ran.outcome.end == LineEnd::Refused) {
        return false;
    }
    Statement statement = ran.outcome.acted.statement;
    return !(ran.outcome.end == LineEnd::Ran &&
             (statement == Statement::Show || statement == Statement::Save ||
              statement == Statement::None));
}

// The rows of the table beside a SHOW's output: what a person looks at
// there (the whole relation is a choice in the side panel), and no more to
// lay out after every SHOW of a large relation.
constexpr std::size_t kShownRows = 100;

// How much of the long outputs the worker keeps for the page to fetch: the
// newest, up to this many bytes together (and the newest one whatever its
// size). They take room from the relations, and memory they leave is
// used again by the next ones, where keeping many would have each long
// output written into memory never touched before.
constexpr std::size_t kKeptOutputBytes = std::size_t{8} << 20;

// One session as the worker holds it: the session and the texts of the
// last answer, which the views it handed out point into.
class PageSession {
  public:
    std::string start() { return session_.start(); }

    // Runs `line`. Returns the address of a table of 32-bit words, valid
    // until the next call: the address and length of the JSON answer (the
    // outcome's fields, explanation, notes, shown, printedSize, output,
    // logFrom, loggedLines, notFromLink, shellCommand, settings and
    // relations: null when the relations are as the last answer left them,
    // else { from, list }, the relations from the from-th on, those before
    // them unchanged), of what the line printed, of its tail, of the scripts
    // its SAVEs wrote (each followed by a line break: the only files a
    // statement changes), then whether it was one of the shell's own
    // commands (which may write others: .export), and the count and
    // address of the (address, length) pairs of the runs that together
    // hold the loggedLines lines it logged, each followed by a line break.
    // When the line printed more than `shown` bytes (0: no limit), what it
    // printed is only its first shown/2 bytes and the tail its last
    // shown/2, and the answer's "output" names the whole output for
    // `output`; otherwise the tail is empty and "output" 0. `fromLink`:
    // the line comes from a link (WebSession::Source::Link). `answer`: to
    // the question a shell command asks, 1 yes, 0 no, -1 none given
    // (WebSession::run).
    //
    // A table rather than an object of views: each property of an object
    // made here is a call out into JavaScript, and a line's every answer
    // would pay for them.
    std::uintptr_t run(const std::string& line, double shown, bool fromLink, int answer) {
        session_.run(line, ran_, fromLink ? WebSession::Source::Link : WebSession::Source::Typed,
                     answer < 0 ? std::nullopt : std::optional<bool>(answer > 0));
        std::size_t printedSize = ran_.text.size();
        std::size_t half = static_cast<std::size_t>(shown / 2);
        bool cut = shown > 0 && static_cast<double>(printedSize) > shown;
        std::uint32_t kept = 0;
        if (cut) {
            head_.assign(ran_.text, 0, half);
            tail_.assign(ran_.text, printedSize - half, half);
            // The room goes with the text; the next output gets as much
            // again, so that it need not grow into it.
            std::size_t room = ran_.text.capacity();
            kept = keep(std::move(ran_.text));
            ran_.text = std::string();
            ran_.text.reserve(room);
        } else {
            tail_.clear();
        }
        writeAnswer(printedSize, kept);
        written_.clear();
        for (const std::string& script : ran_.outcome.acted.written) {
            written_ += script;
            written_ += '\n';
        }
        const std::string& printed = cut ? head_ : ran_.text;
        runs_.clear();
        for (std::string_view run : ran_.logRuns) {
            runs_.push_back(address(run.data()));
            runs_.push_back(static_cast<std::uint32_t>(run.size()));
        }
        table_ = {address(answer_.data()),
                  static_cast<std::uint32_t>(answer_.size()),
                  address(printed.data()),
                  static_cast<std::uint32_t>(printed.size()),
                  address(tail_.data()),
                  static_cast<std::uint32_t>(tail_.size()),
                  address(written_.data()),
                  static_cast<std::uint32_t>(written_.size()),
                  ran_.shellCommand.empty() ? 0U : 1U,
                  static_cast<std::uint32_t>(ran_.logRuns.size()),
                  address(runs_.data())};
        return reinterpret_cast<std::uintptr_t>(table_.data());
    }

    // A view of the whole output `id` that run cut, or null when it is no
    // longer kept.
    val output(std::uint32_t id) {
        for (const Kept& k : kept_) {
            if (k.id == id) {
                return view(k.text);
            }
        }
        return val::null();
    }

    // The JSON list of the relations (as run's "relations" from 0).
    val relations() {
        return writtenAnswer(
            [&](JsonText& json) { relations_.writeWhole(json, session_.engine()); });
    }

    // The JSON of relation `name` with its first `rows` tuples, or null.
    val table(const std::string& name, int rows) {
        const Relation* relation = session_.engine().findRelation(name);
        if (relation == nullptr) {
            return val::null();
        }
        return writtenAnswer([&](JsonText& json) {
            writeRelation(json, *relation, rows > 0 ? static_cast<std::size_t>(rows) : 0);
        });
    }

    // A view of the explanation of `line` (WebSession::explain).
    val explain(const std::string& line) {
        answer_ = session_.explain(line);
        return view(answer_);
    }

    // Room for `bytes` bytes of input that the worker writes into the heap
    // at the address returned, for the call that takes it (rebuild).
    std::uintptr_t inputRoom(std::size_t bytes) {
        input_.resize(bytes);
        return reinterpret_cast<std::uintptr_t>(input_.data());
    }

    // Rebuilds the session from the command log put in the input room
    // (lines each followed by a line break). The JSON list of the lines
    // that could not run again: [{ number, line, ...the outcome's fields }].
    val rebuild() {
        std::vector<WebSession::Unbuilt> unbuilt = session_.rebuild(input_);
        std::string().swap(input_);
        return writtenAnswer([&](JsonText& json) {
            json.open('[');
            for (const WebSession::Unbuilt& line : unbuilt) {
                json.open('{');
                json.field("number", line.number);
                json.field("line", line.line);
                writeOutcome(json, line.outcome);
                json.close('}');
            }
            json.close(']');
        });
    }

    // The JSON of the completion at byte `cursor` of `line`.
    val complete(const std::string& line, int cursor) {
        Completion completion =
            session_.complete(line, cursor > 0 ? static_cast<std::size_t>(cursor) : 0);
        return writtenAnswer([&](JsonText& json) {
            json.open('{');
            json.field("start", completion.wordStart);
            json.field("prefix", completion.prefix);
            json.key("candidates");
            json.open('[');
            for (const std::string& candidate : completion.candidates) {
                json.value(candidate);
            }
            json.close(']');
            json.field("common", commonPrefix(completion.candidates));
            json.key("blankAfter");
            json.open('[');
            for (const std::string& candidate : completion.candidates) {
                json.value(wantsBlankAfter(candidate));
            }
            json.close(']');
            json.close('}');
        });
    }

    // Puts the setting lines (each followed by a line break) in force.
    void applySettings(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             from = end + 1, end = text.find('\n', from)) {
            lines.push_back(text.substr(from, end - from));
        }
        session_.applySettingLines(lines);
    }

    // A view of what SAVE would write now.
    val saveText() {
        answer_ = session_.saveText();
        return view(answer_);
    }

  private:
    // A view of the JSON that `write(json)` writes into answer_.
    template <typename Write>
    val writtenAnswer(Write&& write) {
        {
            JsonText json(answer_);
            write(json);
        }
        return view(answer_);
    }

    // The answer's JSON of the line just run, into answer_.
    void writeAnswer(std::size_t printedSize, std::uint32_t kept) {
        JsonText json(answer_);
        json.open('{');
        writeOutcome(json, ran_.outcome);
        json.field("explanation", ran_.explanation);
        json.field("notes", ran_.notes);
        json.key("shown");
        if (ran_.shown) {
            writeRelation(json, *ran_.shown, kShownRows);
        } else {
            json.null();
        }
        json.field("printedSize", printedSize);
        json.field("output", kept);
        json.field("logFrom", ran_.logFrom);
        json.field("loggedLines", ran_.logLines);
        json.field("notFromLink", ran_.notFromLink);
        json.field("shellCommand", ran_.shellCommand);
        json.key("asked");
        if (ran_.asked.empty()) {
            json.null();
        } else {
            json.value(ran_.asked);
        }
        json.key("opened");
        if (ran_.outcome.acted.statement == ActedOn::Statement::Open) {
            json.open('{');
            json.field("script", ran_.outcome.acted.scriptName);
            json.field("lines", ran_.outcome.acted.linesReplayed);
            json.close('}');
        } else {
            json.null();
        }
        json.key("settings");
        if (ran_.settingsChanged) {
            json.open('[');
            for (const std::string& line : session_.settingLines()) {
                json.value(line);
            }
            json.close(']');
        } else {
            json.null();
        }
        json.key("relations");
        if (mayChangeRelations(ran_)) {
            relations_.writeChange(json, session_.engine());
        } else {
            json.null();
        }
        json.close('}');
    }

    struct Kept {
        std::uint32_t id;
        std::string text;
    };

    // Keeps `text`, letting the oldest kept go beyond kKeptOutputBytes;
    // returns its id.
    std::uint32_t keep(std::string&& text) {
        keptBytes_ += text.size();
        kept_.push_back({++lastKept_, std::move(text)});
        while (kept_.size() > 1 && keptBytes_ > kKeptOutputBytes) {
            keptBytes_ -= kept_.front().text.size();
            kept_.pop_front();
        }
        return lastKept_;
    }

    WebSession session_;
    WebSession::Ran ran_;
    std::string head_;
    std::string tail_;
    std::deque<Kept> kept_;
    std::size_t keptBytes_ = 0;
    std::uint32_t lastKept_ = 0;
    std::string answer_;
    RelationList relations_;
    std::string written_;
    std::vector<std::uint32_t> runs_;
    std::array<std::uint32_t, 11> table_{};
    std::string input_;
};

// dbms-csv import of `file` into the script `output`, the relation named
// `table` (empty: after the file), with the importer's --tidy-names and
// --replace-quote (empty: none): { status, message, hint }, the exit status
// as the companion's, its messages, one a line (without the last line
// break), and the option that would have a refused file taken
// ("tidy-names", "replace-quote"), or "".
val importCsvFile(const std::string& file, const std::string& table, const std::string& output,
                  bool tidyNames, const std::string& replaceQuote) {
    ImportOptions options;
    options.file = file;
    options.table = table;
    options.output = output;
    options.tidyNames = tidyNames;
    options.replaceQuote = replaceQuote;
    ImportOutcome imported = importCsv(options);
    if (imported.said.ends_with('\n')) {
        imported.said.pop_back();
    }
    val result = val::object();
    result.set("status", imported.status);
    result.set("message", imported.said);
    result.set("hint", imported.hint == ImportHint::TidyNames      ? "tidy-names"
                       : imported.hint == ImportHint::ReplaceQuote ? "replace-quote"
                                                                   : "");
    return result;
}

}  // namespace

EMSCRIPTEN_BINDINGS(dbms) {
    emscripten::class_<PageSession>("Session")
        .constructor<>()
        .function("start", &PageSession::start)
        .function("run", &PageSession::run)
        .function("output", &PageSession::output)
        .function("explain", &PageSession::explain)
        .function("inputRoom", &PageSession::inputRoom)
        .function("rebuild", &PageSession::rebuild)
        .function("relations", &PageSession::relations)
        .function("table", &PageSession::table)
        .function("complete", &PageSession::complete)
        .function("saveText", &PageSession::saveText)
        .function("applySettings", &PageSession::applySettings);
    emscripten::function("importCsv", &importCsvFile);
}
