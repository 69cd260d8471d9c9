// Catalogue, command log and script writing; see db_engine.h.
#include "engine/db_engine.h"

#include "engine/script_file.h"
#include "engine/statement_error.h"
#include "store/messages.h"
#include "store/output.h"

void DBEngine::indexRelation(std::size_t position) {
    auto [entry, added] = byName.try_emplace(relations[position].nameRef());
    try {
        entry->second.push_back(position);
    } catch (...) {
        if (added) {
            byName.erase(entry);  // no name without a position
        }
        throw;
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
    try {
        indexRelation(relations.size() - 1);
    } catch (...) {
        relations.pop_back();
        throw;
    }
    ++relationCount;
}

void DBEngine::checkSize(std::size_t tuples, std::size_t attributes) const {
    if ((limits_.tuples != 0 && tuples > limits_.tuples) ||
        (limits_.attributes != 0 && attributes > limits_.attributes)) {
        throw WorkLimitReached{};
    }
}

void DBEngine::insertValues(std::string_view name, const std::vector<std::string_view>& values) {
    auto found = byName.find(name);
    if (found == byName.end()) {
        return;
    }
    std::vector<Relation*> targets;
    targets.reserve(found->second.size());
    for (std::size_t i : found->second) {
        targets.push_back(&relations[i]);
    }
    AppendRollback rollback(targets);
    for (Relation* target : targets) {
        checkSize(target->tupleCount() + 1, 0);
        target->insertTupleViews(values);
    }
    rollback.dismiss();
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
    // Everything that allocates (the list of those kept, their index) is
    // done before the catalogue changes, so a failure leaves it whole.
    std::vector<std::size_t> keep;
    keep.reserve(relations.size() - found->second.size());
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (relations[i].nameRef() != name) {
            keep.push_back(i);
        }
    }
    decltype(byName) index;
    for (std::size_t k = 0; k < keep.size(); ++k) {
        index[relations[keep[k]].nameRef()].push_back(k);
    }
    std::vector<Relation> kept;
    kept.reserve(keep.size());
    for (std::size_t i : keep) {
        kept.push_back(std::move(relations[i]));
    }
    relations.swap(kept);
    byName.swap(index);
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
        throw WorkLimitReached{};
    }
    return commands.append(line);
}

namespace {
bool leftOutOfScripts(std::string_view line) {
    return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
           line.starts_with("CLOSE");
}
}  // namespace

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
