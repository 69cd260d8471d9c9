// Catalogue, command log and script writing; see db_engine.h.
#include "engine/db_engine.h"

#include <algorithm>

#include "engine/command_text.h"
#include "engine/script_file.h"
#include "engine/statement_error.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/short_bytes.h"

// Keeps relations in slots, in order of creation, beside an index from each name to its slots'
// positions. createTable fills a slot and then indexes it, insertions go through the index to the
// slots, and deleteRelation empties slots until more than half would be empty, when
// closeGapsWithout packs them and builds the index anew. Log lines come in through storeCommands,
// which also counts unsaved work; save(name) writes those that scriptLines keeps and resets that
// count.
void DBEngine::indexRelation(std::size_t position) {
    auto [entry, added] = byName.try_emplace(relations[position].nameRef());
    try {
        entry->second.push_back(position);
    } catch (...) {
        if (added) {
            lastFound_ = nullptr;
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
        removed_.push_back(false);
        indexRelation(relations.size() - 1);
    } catch (...) {
        // Right whichever step threw: if removed_ had not grown yet, it has this size already and
        // the resize does nothing.
        removed_.resize(relations.size() - 1);
        relations.pop_back();
        throw;
    }
    ++relationCount;
}

// A size equal to its limit passes: with a limit of 10 tuples, an insertion into 9 asks for 10 and
// goes ahead, one into 10 asks for 11 and throws.
void DBEngine::checkSize(std::size_t tuples, std::size_t attributes) const {
    if ((limits_.tuples != 0 && tuples > limits_.tuples) ||
        (limits_.attributes != 0 && attributes > limits_.attributes)) {
        throw WorkLimitReached{};
    }
}

const std::vector<std::size_t>* DBEngine::findPositions(std::string_view name) const {
    auto found = byName.find(name);
    if (found == byName.end()) {
        return nullptr;
    }
    // An unordered_map keeps its elements in place when it rehashes, so this pointer survives the
    // names that createTable adds later. A name that is not found leaves the earlier entry
    // remembered.
    lastFound_ = &*found;
    return &found->second;
}

void DBEngine::insertValues(std::string_view name, std::span<const std::string_view> values) {
    const std::vector<std::size_t>* positions = positionsOf(name);
    if (positions == nullptr) {
        return;
    }
    if (positions->size() == 1) {
        // One relation: its own insertion is all or nothing already.
        Relation& target = relations[positions->front()];
        if (limits_.tuples != 0) {  // counted only when a test set a limit
            checkSize(target.tupleCount() + 1, 0);
        }
        target.insertTupleViews(values, settings_.traces);
        return;
    }
    std::vector<Relation*> targets;
    targets.reserve(positions->size());
    for (std::size_t i : *positions) {
        targets.push_back(&relations[i]);
    }
    // Covers an exception after some of the relations have taken the tuple; dismiss keeps the new
    // tuples once every relation has its own.
    AppendRollback rollback(targets);
    for (Relation* target : targets) {
        checkSize(target->tupleCount() + 1, 0);
        target->insertTupleViews(values, settings_.traces);
    }
    rollback.dismiss();
}

std::size_t DBEngine::insertValuesOnce(std::string_view name,
                                       std::span<const std::string_view> values) {
    auto found = byName.find(name);
    if (found == byName.end()) {
        return 0;
    }
    std::vector<Relation*> targets;
    targets.reserve(found->second.size());
    for (std::size_t i : found->second) {
        targets.push_back(&relations[i]);
    }
    AppendRollback rollback(targets);
    std::size_t there = 0;
    for (std::size_t i : found->second) {
        Relation& target = relations[i];
        checkSize(target.tupleCount() + 1, 0);
        // The comparison counts as 1 or 0: with two relations of the name, one of them holding the
        // tuple, the other gains it and the result is 1.
        there += sets_.insertOnce(i, target, values, settings_.traces) ==
                 SetMembership::Insertion::AlreadyThere;
    }
    rollback.dismiss();
    return there;
}

// Leaving the course algebra changes no relation and returns 0. Entering it passes over empty
// slots and relations already known to be sets, and notes each of the others as a set once its
// repeats are gone.
std::size_t DBEngine::setAlgebra(Algebra algebra) {
    settings_.algebra = algebra;
    std::size_t dropped = 0;
    if (algebra != Algebra::Course) {
        sets_.forgetIndexes();
        return dropped;
    }
    for (std::size_t i = firstLive_; i < relations.size(); ++i) {
        if (removed_[i] || sets_.known(relations[i])) {
            continue;
        }
        Relation set = distinct(relations[i]);
        dropped += relations[i].tupleCount() - set.tupleCount();
        // Equal counts mean that nothing was repeated, so the relation stays as it is. With 5
        // tuples of which 3 are distinct, the set replaces it and dropped grows by 2.
        if (set.tupleCount() != relations[i].tupleCount()) {
            // distinct names its result TEMP, while the index still leads from the old name to
            // this slot, so the name is carried over before the old relation is overwritten.
            set.setTableName(relations[i].nameRef());
            relations[i] = std::move(set);
        }
        sets_.note(relations[i]);
    }
    return dropped;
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
    std::size_t removing = found->second.size();
    // With 10 slots, 4 of them empty, closing one more relation makes 5, not more than half, and
    // the slots stay; closing two makes 6 and the gaps are closed.
    if (removedCount_ + removing > relations.size() / 2) {
        // Most slots would be empty: close the gaps instead. The work is paid
        // for by the removals since the last time, so CLOSE costs a constant
        // on average.
        closeGapsWithout(name);
        return;
    }
    // The slots stay where they are, so no other position in the index
    // changes; their cells are released at once. Nothing here allocates.
    for (std::size_t i : found->second) {
        relations[i] = Relation("");
        removed_[i] = true;
        sets_.forget(i);
    }
    removedCount_ += removing;
    lastFound_ = nullptr;
    byName.erase(found);
    // getTableFromName falls back on the slot at firstLive_, so it must not rest on an emptied
    // one.
    while (firstLive_ < relations.size() && removed_[firstLive_]) {
        ++firstLive_;
    }
}

void DBEngine::closeGapsWithout(std::string_view name) {
    // The new index is built before anything changes, so that a failed
    // allocation leaves the catalogue whole.
    decltype(byName) index;
    std::size_t position = 0;
    // This loop and the one that moves the relations apply the same test in the same order, so the
    // positions agree. Closing B in the slots A, empty, B, B, C leaves A at 0 and brings C from 4
    // to 1.
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (!removed_[i] && relations[i].nameRef() != name) {
            index[relations[i].nameRef()].push_back(position++);
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (!removed_[i] && relations[i].nameRef() != name) {
            if (kept != i) {
                relations[kept] = std::move(relations[i]);
            }
            ++kept;
        }
    }
    relations.erase(relations.begin() + static_cast<std::ptrdiff_t>(kept), relations.end());
    removed_.resize(kept);
    // resize keeps the old marks of the first slots, but every slot left now holds a relation.
    std::fill(removed_.begin(), removed_.end(), false);
    removedCount_ = 0;
    firstLive_ = 0;
    lastFound_ = nullptr;
    byName.swap(index);
    // insertOnce is given catalogue positions, and the relations behind them have just moved.
    sets_.forgetIndexes();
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

std::vector<Relation*> DBEngine::relationsNamed(std::string_view name) {
    std::vector<Relation*> named;
    if (const std::vector<std::size_t>* positions = positionsOf(name)) {
        for (std::size_t i : *positions) {
            named.push_back(&relations[i]);
        }
    }
    return named;
}

Relation& DBEngine::getTableFromName(std::string_view name) {
    if (Relation* r = findRelation(name)) {
        return *r;
    }
    out().report(msg::kNoSuchRelation);
    if (firstLive_ < relations.size()) {
        return relations[firstLive_];
    }
    static Relation blank("");
    // Callers may change what they are handed, so the shared blank is made anew each time; a
    // reference from an earlier call sees the same object.
    blank = Relation("");
    return blank;
}

std::string_view DBEngine::storeCommands(std::string_view line) {
    if (limits_.loggedLines != 0 && commands.size() >= limits_.loggedLines) {
        throw WorkLimitReached{};
    }
    std::string_view stored = commands.append(line);
    // Counted only after the append, which can throw and leave the log as it was; a refused line
    // is then not counted either.
    if (replaying_.empty() && !leftOutOfScripts(line)) {
        ++unsavedLines_;
        newestUnsaved_ = commands.size() - 1;
        newestCounted_ = true;
    }
    return stored;
}

void DBEngine::removeCommand(std::size_t index) {
    commands.erase(index);
    if (newestCounted_ && index == newestUnsaved_) {
        --unsavedLines_;
        // Only the newest counted line can be uncounted: after 3 unsaved lines become 2 here,
        // further removals leave the 2 until storeCommands counts another line.
        newestCounted_ = false;
    }
}

void DBEngine::startAfresh() {
    relations.clear();
    removed_.clear();
    removedCount_ = 0;
    firstLive_ = 0;
    lastFound_ = nullptr;
    byName.clear();
    commands = CommandLog();
    replaying_.clear();
    fileFailures_ = 0;
    unsavedLines_ = 0;
    newestCounted_ = false;
    // Told last, when the catalogue and the log are already empty.
    if (settings_.listener != nullptr) {
        settings_.listener->logEmptied();
    }
}

std::vector<std::string_view> DBEngine::scriptLines(std::size_t end) const {
    std::vector<std::string_view> lines;
    // A script of the course algebra says so first, so that OPEN reads it
    // in that algebra; the switches the log holds are not kept.
    if (courseAlgebra()) {
        lines.push_back(grammar::course::kCourseScriptLine);
    }
    // An end beyond the log's size takes the whole log. The views lead to the log's own stored
    // lines, so no text is copied.
    for (std::size_t i = 0; i < end && i < commands.size(); ++i) {
        if (!leftOutOfScripts(commands[i])) {
            lines.push_back(commands[i]);
        }
    }
    return lines;
}

bool DBEngine::save(const std::string& name) {
    // Less its last entry: the SAVE line itself.
    std::size_t end = commands.empty() ? 0 : commands.size() - 1;
    if (!scriptfile::publish(name + ".txt", scriptLines(end))) {
        return false;
    }
    // Reached only when the file was written; a failed save keeps the count. Were newestCounted_
    // left true, removing that line later would take the unsigned count below 0.
    unsavedLines_ = 0;
    newestCounted_ = false;
    return true;
}

// Leaves out nothing, not even the last entry, and does not touch unsavedLines_, so the lines it
// writes still count as unsaved.
bool DBEngine::save() {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        lines.push_back(commands[i]);
    }
    return scriptfile::publish("savefile.txt", lines);
}
