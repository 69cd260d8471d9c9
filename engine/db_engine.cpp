// Catalogue, command log and script writing; see db_engine.h.
#include "engine/db_engine.h"

#include "engine/script_file.h"
#include "engine/statement_error.h"
#include "store/messages.h"
#include "store/output.h"

void DBEngine::indexRelation(std::size_t position) {
    byName[relations[position].nameRef()].push_back(position);
}

void DBEngine::rebuildIndex() {
    byName.clear();
    for (std::size_t i = 0; i < relations.size(); ++i) {
        indexRelation(i);
    }
}

void DBEngine::createTable(std::string name) {
    createTable(Relation(std::move(name)));
}

void DBEngine::createTable(std::string name, std::vector<Attribute> attributes) {
    createTable(Relation(std::move(name), std::move(attributes)));
}

void DBEngine::createTable(Relation relation) {
    relations.push_back(std::move(relation));
    indexRelation(relations.size() - 1);
    ++relationCount;
}

void DBEngine::checkSize(std::size_t tuples, std::size_t attributes) const {
    if ((limits_.tuples != 0 && tuples > limits_.tuples) ||
        (limits_.attributes != 0 && attributes > limits_.attributes)) {
        throw StatementInterrupted{};
    }
}

void DBEngine::insertValues(std::string_view name, const std::vector<std::string_view>& values) {
    auto found = byName.find(name);
    if (found == byName.end()) {
        return;
    }
    for (std::size_t i : found->second) {
        checkSize(relations[i].tupleCount() + 1, 0);
        relations[i].insertTupleViews(values);
    }
}

void DBEngine::insertValues(std::string_view name, const std::vector<std::string>& values) {
    std::vector<std::string_view> views(values.begin(), values.end());
    insertValues(name, views);
}

void DBEngine::deleteRelation(std::string_view name) {
    auto found = byName.find(name);
    if (found == byName.end()) {
        return;
    }
    std::vector<Relation> kept;
    kept.reserve(relations.size() - found->second.size());
    for (Relation& r : relations) {
        if (r.nameRef() != name) {
            kept.push_back(std::move(r));
        }
    }
    relations.swap(kept);
    rebuildIndex();
}

Relation* DBEngine::findRelation(std::string_view name) {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : &relations[found->second.front()];
}

const Relation* DBEngine::findRelation(std::string_view name) const {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : &relations[found->second.front()];
}

std::vector<Relation*> DBEngine::relationsNamed(std::string_view name) {
    std::vector<Relation*> named;
    auto found = byName.find(name);
    if (found != byName.end()) {
        for (std::size_t i : found->second) {
            named.push_back(&relations[i]);
        }
    }
    return named;
}

Relation& DBEngine::getTableFromName(std::string_view name) {
    if (Relation* r = findRelation(name)) {
        return *r;
    }
    out().write(msg::kNoSuchRelation);
    if (!relations.empty()) {
        return relations.front();
    }
    static Relation blank("");
    blank = Relation("");
    return blank;
}

std::string_view DBEngine::storeCommands(std::string_view line) {
    if (limits_.loggedLines != 0 && commands.size() >= limits_.loggedLines) {
        throw StatementInterrupted{};
    }
    return commands.append(line);
}

namespace {
bool leftOutOfScripts(std::string_view line) {
    return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
           line.starts_with("CLOSE");
}
}  // namespace

bool DBEngine::keptInScripts(std::string_view line) {
    return !leftOutOfScripts(line);
}

bool DBEngine::save(const std::string& name) {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        if (!leftOutOfScripts(commands[i])) {
            lines.push_back(commands[i]);
        }
    }
    return scriptfile::publish(name + ".txt", lines);
}

bool DBEngine::save() {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        lines.push_back(commands[i]);
    }
    return scriptfile::publish("savefile.txt", lines);
}
