// What the web page's worker calls: the session (web_session.h) and the CSV
// companion's import, as JavaScript values (embind). The worker is the only
// caller; web/src/dbms.js documents the values for a page.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <string>
#include <vector>

#include "companions/csv/csv_import.h"
#include "shell/quiet_replay.h"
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

val placeValue(const ScriptPlace& place) {
    if (place.file.empty()) {
        return val::null();
    }
    val v = val::object();
    v.set("file", place.file);
    v.set("line", static_cast<double>(place.lineNumber));
    v.set("text", place.line);
    v.set("where", placeText(place));
    return v;
}

val reportValue(const std::optional<LineReport>& report) {
    if (!report) {
        return val::null();
    }
    val v = val::object();
    v.set("message", report->message);
    v.set("place", placeValue(report->place));
    return v;
}

val outcomeValue(const LineOutcome& outcome) {
    val v = val::object();
    v.set("end", std::string(endName(outcome.end)));
    v.set("endsRun", outcome.endsRun);
    v.set("status", outcome.status);
    v.set("logged", outcome.logged);
    v.set("message", outcome.message);
    v.set("place", placeValue(outcome.place));
    v.set("reported", reportValue(outcome.reported));
    v.set("fileFailure", reportValue(outcome.fileFailure));
    return v;
}

val stringsValue(const std::vector<std::string>& strings) {
    val array = val::array();
    for (const std::string& s : strings) {
        array.call<void>("push", s);
    }
    return array;
}

// A relation: its name, attributes (name, type as SHOW prints it, key) and
// tuple count, and, with `rows` above 0, its first `rows` tuples.
val relationValue(WebSession& session, const Relation& relation, std::size_t rows) {
    val v = val::object();
    v.set("name", relation.nameRef());
    val attributes = val::array();
    for (const Attribute& attribute : relation.attributeList()) {
        val a = val::object();
        a.set("name", attribute.nameRef());
        a.set("type", session.typeText(attribute));
        a.set("key", attribute.isKey());
        attributes.call<void>("push", a);
    }
    v.set("attributes", attributes);
    std::size_t tuples = relation.tupleCount();
    v.set("tuples", static_cast<double>(tuples));
    if (rows > 0) {
        val table = val::array();
        std::size_t shown = tuples < rows ? tuples : rows;
        for (std::size_t i = 0; i < shown; ++i) {
            val row = val::array();
            for (const Attribute& attribute : relation.attributeList()) {
                row.call<void>("push", std::string(attribute.cell(i)));
            }
            table.call<void>("push", row);
        }
        v.set("rows", table);
    }
    return v;
}

// The rows of a table the page shows at most.
constexpr std::size_t kShownRows = 500;

val run(WebSession& session, const std::string& line) {
    WebSession::Ran ran = session.run(line);
    val v = outcomeValue(ran.outcome);
    v.set("text", ran.text);
    v.set("explanation", ran.explanation);
    v.set("notes", ran.notes);
    v.set("shown", ran.shown ? relationValue(session, *ran.shown, kShownRows) : val::null());
    v.set("logFrom", static_cast<double>(ran.logFrom));
    // One text, a line break after each line (a logged line holds none):
    // one string crosses into JavaScript, not one per line of a replay.
    std::string logged;
    for (const std::string& line : ran.logged) {
        logged += line;
        logged += '\n';
    }
    v.set("logText", logged);
    return v;
}

val relations(WebSession& session) {
    val array = val::array();
    session.engine().forEachRelation([&](const Relation& relation) {
        array.call<void>("push", relationValue(session, relation, 0));
    });
    return array;
}

val table(WebSession& session, const std::string& name, int rows) {
    const Relation* relation = session.engine().findRelation(name);
    if (relation == nullptr) {
        return val::null();
    }
    return relationValue(session, *relation, rows > 0 ? static_cast<std::size_t>(rows) : 0);
}

std::string explain(WebSession& session, const std::string& line) {
    return session.explain(line);
}

val rebuild(WebSession& session, const val& lines) {
    std::vector<std::string> all = emscripten::vecFromJSArray<std::string>(lines);
    std::optional<LineOutcome> stopped = session.rebuild(all);
    return stopped ? outcomeValue(*stopped) : val::null();
}

val completeAt(WebSession& session, const std::string& line, int cursor) {
    Completion completion =
        session.complete(line, cursor > 0 ? static_cast<std::size_t>(cursor) : 0);
    val v = val::object();
    v.set("start", static_cast<double>(completion.wordStart));
    v.set("prefix", completion.prefix);
    v.set("candidates", stringsValue(completion.candidates));
    v.set("common", commonPrefix(completion.candidates));
    val blanks = val::array();
    for (const std::string& candidate : completion.candidates) {
        blanks.call<void>("push", wantsBlankAfter(candidate));
    }
    v.set("blankAfter", blanks);
    return v;
}

// dbms-csv import of `file` into the script `output`, the relation named
// `table` (empty: after the file). Exit status as the companion's; its
// refusal went to standard error.
int importCsvFile(const std::string& file, const std::string& table, const std::string& output) {
    ImportOptions options;
    options.file = file;
    options.table = table;
    options.output = output;
    return importCsv(options);
}

}  // namespace

EMSCRIPTEN_BINDINGS(dbms) {
    emscripten::class_<WebSession>("Session")
        .constructor<>()
        .function("start", &WebSession::start)
        .function("run", &run)
        .function("explain", &explain)
        .function("rebuild", &rebuild)
        .function("relations", &relations)
        .function("table", &table)
        .function("complete", &completeAt)
        .function("saveText", &WebSession::saveText);
    emscripten::function("importCsv", &importCsvFile);
}
