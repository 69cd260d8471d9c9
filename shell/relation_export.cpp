// A relation as CSV; see relation_export.h.
#include "shell/relation_export.h"

#include <vector>

#include "shell/quiet_replay.h"
#include "shell/tokenizer.h"

namespace {

// What the export's query stores its result as; the newest relation of the
// name is the one it made, whatever the session named so.
constexpr std::string_view kResultName = "export";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `field` in double quotes, each of its own doubled.
void appendQuoted(std::string& row, std::string_view field) {
    row += '"';
    for (char c : field) {
        if (c == '"') {
            row += '"';
        }
        row += c;
    }
    row += '"';
}

}  // namespace

ExportValue exportValue(std::string_view wanted, DBEngine& engine) {
    ExportValue value;
    std::vector<std::string_view> tokens = tokenize(wanted);
    // One token is a relation name, as SHOW takes it.
    const Relation* named = tokens.size() == 1 ? engine.findRelation(tokens.front()) : nullptr;
    if (named != nullptr) {
        // `ExportValue` holds its relation by value, so the caller gets a `Relation` object of its
        // own and not a pointer into the engine.
        value.relation = *named;
        value.end = value.relation.getSize() == 0 ? ExportValue::End::NoAttributes
                                                  : ExportValue::End::Ready;
        return value;
    }
    // As a query stores it: what `export <- EXPRESSION ;` would hold.
    std::string line(kResultName);
    line += " <- ";
    line += wanted;
    line += " ;";
    {
        QuietOutput quiet;
        value.outcome = runLine(line, engine);
    }
    const LineOutcome& outcome = value.outcome;
    // This test must come before the lookup below: after a failed run, the newest "export" could
    // be the result of an earlier export, and with none at all `back()` on an empty list is
    // undefined.
    if (outcome.end != LineEnd::Ran || outcome.reported) {
        value.end = ExportValue::End::Failed;
        // `reported` is dereferenced only when the line ran, and then the test above has shown
        // that it is set.
        value.failure = outcome.end != LineEnd::Ran ? outcome.message : outcome.reported->message;
        return value;
    }
    value.relation = *engine.relationsNamed(kResultName).back();
    if (value.relation.getSize() != 0) {
        value.end = ExportValue::End::Ready;
    } else {
        // The token count picks the reason: a single token that `findRelation` did not know is
        // taken for a wrong name, anything else for an expression.
        value.end =
            tokens.size() == 1 ? ExportValue::End::NoRelation : ExportValue::End::EmptyResult;
    }
    return value;
}

void writeCsv(const Relation& relation, char delimiter, std::string_view lineEnd,
              const std::function<void(std::string_view)>& write) {
    const std::vector<Attribute>& attributes = relation.attributeList();
    bool alone = attributes.size() == 1;
    std::string row;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i > 0) {
            row += delimiter;
        }
        std::string_view name = attributes[i].nameRef();
        // A reader drops a byte-order mark at the start of a file: a first
        // name that begins with one is quoted, so that it reads back whole.
        if (i == 0 && name.starts_with(kByteOrderMark)) {
            appendQuoted(row, name);
        } else {
            appendCsvField(row, name, delimiter, alone);
        }
    }
    row += lineEnd;
    write(row);
    std::size_t tuples = relation.tupleCount();
    for (std::size_t t = 0; t < tuples; ++t) {
        row.clear();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (i > 0) {
                row += delimiter;
            }
            const Attribute& a = attributes[i];
            appendCsvField(row, t < a.cellCount() ? a.cell(t) : std::string_view(), delimiter,
                           alone);
        }
        row += lineEnd;
        write(row);
    }
}

void appendCsvField(std::string& row, std::string_view field, char delimiter, bool alone) {
    bool quote = field.empty() ? alone
                               : field.find_first_of("\"\r\n") != std::string_view::npos ||
                                     field.find(delimiter) != std::string_view::npos;
    if (!quote) {
        row += field;
        return;
    }
    appendQuoted(row, field);
}
