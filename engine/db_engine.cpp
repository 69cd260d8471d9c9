// Catalogue, command log and script writing; see db_engine.h.
#include "engine/db_engine.h"

#include "engine/command_text.h"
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
    removed_.push_back(false);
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
    // The slots stay where they are, so no other position in the index
    // changes; their cells are released at once.
    for (std::size_t i : found->second) {
        relations[i] = Relation("");
        removed_[i] = true;
    }
    removedCount_ += found->second.size();
    byName.erase(found);
    while (firstLive_ < relations.size() && removed_[firstLive_]) {
        ++firstLive_;
    }
    // Once most slots are empty, close the gaps: the work is paid for by the
    // removals since the last time, so CLOSE costs a constant on average.
    if (removedCount_ > relations.size() / 2) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < relations.size(); ++i) {
            if (!removed_[i]) {
                if (kept != i) {
                    relations[kept] = std::move(relations[i]);
                }
                ++kept;
            }
        }
        relations.erase(relations.begin() + static_cast<std::ptrdiff_t>(kept), relations.end());
        removed_.assign(relations.size(), false);
        removedCount_ = 0;
        firstLive_ = 0;
        rebuildIndex();
    }
}

std::vector<Relation> DBEngine::getRelations() const {
    std::vector<Relation> live;
    live.reserve(relations.size() - removedCount_);
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (!removed_[i]) {
            live.push_back(relations[i]);
        }
    }
    return live;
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
    if (firstLive_ < relations.size()) {
        return relations[firstLive_];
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
