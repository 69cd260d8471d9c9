// Databases of a check; see database.h.
#include "companions/check/database.h"

#include <unordered_set>

#include "companions/check/messages.h"
#include "language/statement_text.h"
#include "shell/quiet_replay.h"
#include "shell/sample_catalogue.h"
#include "store/grammar.h"
#include "store/messages.h"

namespace m = msg::check;

namespace {

// Copies the relations in the engine's order, which later decides which of two of a name is the
// oldest. The algebra is left at its default; loadDatabase sets it from the engine.
Database catalogueOf(const DBEngine& engine) {
    Database database;
    engine.forEachRelation(
        [&database](const Relation& relation) { database.relations.push_back(relation); });
    return database;
}

// The relations every new session starts with.
const Database& sampleDatabase() {
    // Built on the first call and kept for the process, so later calls of scriptLines and
    // unwritable load nothing.
    static const Database sample = [] {
        DBEngine engine;
        QuietOutput quiet;
        loadSampleCatalogue(engine);
        return catalogueOf(engine);
    }();
    return sample;
}

// Compares names, types, sizes and key marks in order, but no tuples: it decides whether a sample
// relation can be emptied and refilled or has to be created anew.
bool sameAttributes(const Relation& a, const Relation& b) {
    const std::vector<Attribute>& x = a.attributeList();
    const std::vector<Attribute>& y = b.attributeList();
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].nameRef() != y[i].nameRef() || x[i].typeRef() != y[i].typeRef() ||
            x[i].getVarcharLength() != y[i].getVarcharLength() || x[i].isKey() != y[i].isKey()) {
            return false;
        }
    }
    return true;
}

std::vector<ColumnSpec> columnsOf(const Relation& relation) {
    std::vector<ColumnSpec> columns;
    for (const Attribute& a : relation.attributeList()) {
        ColumnSpec column;
        column.name = a.nameRef();
        column.integer = a.typeRef() == "INTEGER";
        // A type read from CREATE TABLE is its word ("VARCHAR") with the size
        // beside it; the sample relations' type text holds its size already.
        column.sizedType = a.typeRef().substr(0, a.typeRef().find('('));
        column.length = static_cast<std::size_t>(a.getVarcharLength());
        columns.push_back(std::move(column));
    }
    return columns;
}

void addInserts(std::vector<std::string>& lines, const Relation& relation,
                const std::vector<ColumnSpec>& columns) {
    // One buffer of views serves all rows; each line's text is finished before the next row
    // overwrites them.
    std::vector<std::string_view> values(columns.size());
    const std::vector<Attribute>& attributes = relation.attributeList();
    for (std::size_t row = 0; row < relation.tupleCount(); ++row) {
        for (std::size_t c = 0; c < attributes.size(); ++c) {
            values[c] = attributes[c].cell(row);
        }
        std::string line;
        appendInsertLine(line, relation.nameRef(), columns, values);
        lines.push_back(std::move(line));
    }
}

}  // namespace

int Database::find(std::string_view name) const {
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (relations[i].nameRef() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::size_t Database::tupleCount() const {
    std::size_t tuples = 0;
    for (const Relation& relation : relations) {
        tuples += relation.tupleCount();
    }
    return tuples;
}

LoadedDatabase loadDatabase(const std::string& script) {
    DBEngine engine;
    {
        QuietOutput quiet;
        loadSampleCatalogue(engine);
    }
    LoadedDatabase loaded;
    if (!script.empty()) {
        loaded.replay = replayQuietly(script, engine);
    }
    loaded.database = catalogueOf(engine);
    // Read after the replay, since a line of the script may have changed it.
    loaded.database.algebra = engine.settings().algebra;
    return loaded;
}

bool keysUnique(const Relation& relation) {
    std::vector<const Attribute*> key;
    for (const Attribute& a : relation.attributeList()) {
        if (a.isKey()) {
            key.push_back(&a);
        }
    }
    if (key.empty()) {
        return true;
    }
    std::unordered_set<std::string> seen;
    for (std::size_t row = 0; row < relation.tupleCount(); ++row) {
        std::string cells;
        for (const Attribute* a : key) {
            std::string_view cell = a->cell(row);
            // Each cell is led by its length, so that cells cannot run together: ("a", "bc") gives
            // "1:a2:bc" and ("ab", "c") gives "2:ab1:c", where plain joining would make both "abc"
            // and report a repeat that is not there.
            cells += std::to_string(cell.size());
            cells += ':';
            cells += cell;
        }
        // insert reports false in `second` for a key already seen, so the first repeat ends the
        // scan.
        if (!seen.insert(std::move(cells)).second) {
            return false;
        }
    }
    return true;
}

void fill(DBEngine& engine, const Database& database) {
    for (const Relation& relation : database.relations) {
        // Created in database order, so that a lookup by name finds the same relation in each
        // engine filled from it.
        engine.createTable(relation);
    }
    if (database.algebra != engine.settings().algebra) {
        engine.setAlgebra(database.algebra);
    }
}

Database keeping(const Database& whole, const std::vector<KeptRows>& kept) {
    Database smaller = whole;
    for (const KeptRows& k : kept) {
        // Row numbers count in `whole`, so the rows are taken from there and not from the copy.
        // k.relation must be a valid index; if a relation is given twice, the later entry wins.
        smaller.relations[k.relation] = whole.relations[k.relation].withRows(k.rows);
    }
    return smaller;
}

std::vector<std::string> scriptLines(const Database& database,
                                     const std::vector<std::size_t>& shown) {
    std::vector<std::string> lines;
    if (database.algebra == Algebra::Course) {
        lines.emplace_back(grammar::course::kCourseScriptLine);
    }
    const Database& sample = sampleDatabase();
    for (std::size_t index : shown) {
        const Relation& relation = database.relations[index];
        const std::string& name = relation.nameRef();
        std::vector<ColumnSpec> columns = columnsOf(relation);
        int inSample = sample.find(name);
        // The new session that loads the script already holds this relation with the same
        // attributes, so emptying it is enough; the inserts below then refill it.
        if (inSample >= 0 && sameAttributes(sample.relations[inSample], relation)) {
            lines.push_back("DELETE FROM " + name + " ;");
        } else {
            // A sample relation whose attributes changed has to go first, or the created one would
            // be a second of its name behind it, and lookups find the oldest.
            if (inSample >= 0) {
                lines.push_back("CLOSE " + name + " ;");
            }
            std::vector<std::string> keys;
            for (const Attribute& a : relation.attributeList()) {
                if (a.isKey()) {
                    keys.push_back(a.nameRef());
                }
            }
            lines.push_back(createTableLine(name, columns, keys));
        }
        addInserts(lines, relation, columns);
    }
    return lines;
}

// Returns the first problem it meets, going through `shown` in order and each relation's
// attributes column by column; the empty text means none was met.
std::string unwritable(const Database& database, const std::vector<std::size_t>& shown) {
    const Database& sample = sampleDatabase();
    for (std::size_t index : shown) {
        const Relation& relation = database.relations[index];
        int inSample = sample.find(relation.nameRef());
        // The same test by which scriptLines picks CREATE TABLE over DELETE FROM; the two must
        // stay in step.
        bool created = inSample < 0 || !sameAttributes(sample.relations[inSample], relation);
        if (auto problem = nameProblem(relation.nameRef())) {
            return msg::fill(m::kRelationProblem, relation.nameRef(), *problem);
        }
        for (const Attribute& a : relation.attributeList()) {
            // An attribute's name matters only where CREATE TABLE has to write it; the values
            // below are tested in either case, since both forms insert them.
            if (auto problem = nameProblem(a.nameRef()); problem && created) {
                return msg::fill(m::kRelationProblem,
                                 std::string(relation.nameRef()) + ", " + a.nameRef(), *problem);
            }
            for (std::size_t row = 0; row < a.cellCount(); ++row) {
                if (auto problem = valueProblem(a.cell(row))) {
                    return msg::fill(m::kRelationProblem,
                                     std::string(relation.nameRef()) + ", " + a.nameRef(),
                                     *problem);
                }
            }
        }
    }
    return {};
}
