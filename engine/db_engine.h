// The database of one run: the catalogue of named relations, the command log,
// the writing of command scripts and the relational-algebra operators.
//
// The catalogue keeps relations in order of creation. Names need not be
// unique; every lookup by name takes the oldest exact (case-sensitive) match,
// while insertion and removal by name act on every relation of the name.
//
// `getTableFromName` returns a reference into the catalogue: it stays valid
// only until the catalogue next changes (`createTable`, `deleteRelation`).
// Everything else hands out or takes copies; relations share their cells
// between copies, so copies are cheap.
//
// The operators keep no state and never touch the catalogue or the log; they
// work on the relations handed to them and return a new relation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/acted_on.h"
#include "engine/command_log.h"
#include "engine/run_settings.h"
#include "engine/set_membership.h"
#include "store/relation.h"
#include "store/short_bytes.h"

// Watches the evaluators of expressions and conditions
// (language/evaluation_observer.h); the engine only carries it to them.
class EvaluationObserver;

// A script that OPEN is replaying, and where in it the replay is.
struct ReplayedScript {
    std::string path;            // canonical: how OPEN tells a script already being replayed
    std::string file;            // as the OPEN line named it, with ".txt"
    std::size_t lineNumber = 0;  // of the line being replayed, from 1
    std::string_view line;       // that line; valid while it runs
};

class DBEngine {
  public:
    DBEngine() = default;
    explicit DBEngine(const RunSettings& settings) : settings_(settings) {}
    DBEngine(const DBEngine&) = delete;
    DBEngine& operator=(const DBEngine&) = delete;

    // Catalogue.
    void createTable(std::string name);
    void createTable(std::string name, std::vector<Attribute> attributes);
    void createTable(Relation relation);
    // `Relation::insertTuple` on every relation of the name, in catalogue order.
    void insertValues(std::string_view name, std::span<const std::string_view> values);
    void insertValues(std::string_view name, const std::vector<std::string>& values);
    // The course algebra's insertion: as insertValues, but a relation that
    // holds the tuple already gains nothing. Returns how many of the
    // relations of the name held it.
    std::size_t insertValuesOnce(std::string_view name,
                                 std::span<const std::string_view> values);
    void deleteRelation(std::string_view name);
    std::vector<Relation> getRelations() const;
    // Calls `visit(const Relation&)` on every relation, in order of creation,
    // without copying any.
    template <class Visit>
    void forEachRelation(Visit&& visit) const {
        for (std::size_t i = firstLive_; i < relations.size(); ++i) {
            if (!removed_[i]) {
                visit(relations[i]);
            }
        }
    }
    bool isRelation(std::string_view name) const { return findRelation(name) != nullptr; }
    // The oldest relation of the name. When there is none, prints the lookup
    // message (no line break) and returns the catalogue's first relation, or,
    // with an empty catalogue, a blank relation that belongs to no catalogue.
    Relation& getTableFromName(std::string_view name);
    // The oldest relation of the name, or nullptr; prints nothing.
    Relation* findRelation(std::string_view name) {
        const std::vector<std::size_t>* positions = positionsOf(name);
        return positions == nullptr ? nullptr : &relations[positions->front()];
    }
    const Relation* findRelation(std::string_view name) const {
        const std::vector<std::size_t>* positions = positionsOf(name);
        return positions == nullptr ? nullptr : &relations[positions->front()];
    }
    // Every relation of the name, oldest first (valid until the catalogue changes).
    std::vector<Relation*> relationsNamed(std::string_view name);
    // How many relations createTable has added since the engine was made,
    // every overload and every query result included; removing relations
    // (deleteRelation, CLOSE) does not lower it. Nothing in the program
    // reads it.
    int getRelationCount() const { return relationCount; }

    // Command log.
    // Appends `line` unchanged; returns the stored copy (valid for the whole run).
    std::string_view storeCommands(std::string_view line);
    const CommandLog& commandLog() const { return commands; }
    // Takes entry `index` out of the log again (a line abandoned at a terminal).
    void removeCommand(std::size_t index);
    // The lines given at the top (typed or piped, not replayed by OPEN) since
    // the last SAVE that wrote its file, which a script keeps: the work a new
    // session would lose.
    std::size_t unsavedLines() const { return unsavedLines_; }

    // A new session in the same engine: no relation, an empty log, no script
    // being replayed, no failure reported. The settings (and their listener,
    // which is told: LineListener::logEmptied), the observer and the test
    // limits stay.
    void startAfresh();

    // Command scripts. `save(name)` writes the log, less its last entry (the
    // SAVE line itself) and less the lines whose first token is SAVE, SHOW
    // or OPEN (leftOutOfScripts, command_text.h), to name + ".txt";
    // `save()` writes the whole log to "savefile.txt". Both print nothing;
    // false means the file could not be written and any earlier file of that
    // name is unchanged.
    bool save(const std::string& name);
    bool save();
    // The lines a saved script keeps of the log's first `end` entries, in
    // order: what save(name) writes when `end` is the SAVE line's entry. In
    // the course algebra the first is `.algebra course ;`; lines that switch
    // the algebra or print SQL (`.algebra`, `.sql`) are never kept.
    std::vector<std::string_view> scriptLines(std::size_t end) const;

    // The settings of the run (run_settings.h).
    RunSettings& settings() { return settings_; }
    const RunSettings& settings() const { return settings_; }
    // Puts `algebra` in force. Bringing in the course algebra makes every
    // relation of the catalogue a set (first occurrences kept); returns how
    // many tuples that dropped.
    std::size_t setAlgebra(Algebra algebra);
    bool courseAlgebra() const { return settings_.algebra == Algebra::Course; }
    // Which relations are known to be sets (set_membership.h).
    SetMembership& sets() { return sets_; }
    const SetMembership& sets() const { return sets_; }

    // The observer of the evaluators working for this engine's statements,
    // or nullptr (no one watches). ObservedEvaluation sets it for a while.
    EvaluationObserver* evaluationObserver() const { return observer_; }
    void setEvaluationObserver(EvaluationObserver* observer) { observer_ = observer; }

    // State of the run beside the log. The scripts OPEN is replaying,
    // outermost first (a script already in it is not opened again); and
    // whether a SAVE or OPEN reported a failure, which decides the exit
    // status of a scripted run.
    std::vector<ReplayedScript>& scriptsReplaying() { return replaying_; }
    const std::vector<ReplayedScript>& scriptsReplaying() const { return replaying_; }
    void noteFileFailure() { ++fileFailures_; }
    bool fileFailureReported() const { return fileFailures_ != 0; }
    std::size_t fileFailures() const { return fileFailures_; }

    // What the line the runner was given acts on (engine/acted_on.h), for
    // its handler to fill in; nullptr while a line that an OPEN replays
    // runs, whose acts are not the line's own.
    ActedOn* actedOn() { return replaying_.empty() ? &acted_ : nullptr; }
    // The same for the usual case: the line acts on `relation` (a token of
    // it) by `statement`.
    void actsOn(ActedOn::Statement statement, std::string_view relation = {}) {
        if (ActedOn* acted = actedOn()) {
            acted->statement = statement;
            acted->relation = relation;
        }
    }
    // A script that a SAVE wrote, by any line.
    void noteWritten(std::string script) { acted_.written.push_back(std::move(script)); }
    // The runner's: what the line acted on, leaving a fresh record for the next.
    ActedOn takeActedOn() { return std::exchange(acted_, {}); }

    // Operators.
    Relation selection(std::string attributeName, std::string value, Relation relation);
    Relation projection(const std::vector<std::string>& names, const Relation& relation);
    // Renames the attributes of `relation` itself and returns a copy of it. A
    // count mismatch prints its message and abandons the statement as fatal.
    Relation rename(const std::vector<std::string>& newNames, Relation& relation);
    Relation setUnion(Relation first, const Relation& second);
    Relation setDiff(Relation first, const Relation& second);
    Relation crossProduct(const Relation& first, const Relation& second);

    // The operators above without their messages, on operands the caller
    // has checked (union and difference: the same attribute names in the
    // same order); `traced`: the insertion traces printed as the language's
    // own operators print them. The course algebra uses these.
    Relation product(const Relation& first, const Relation& second, bool traced);
    Relation unionOfCompatible(Relation first, const Relation& second, bool traced);
    Relation differenceOfCompatible(Relation first, const Relation& second);

    // The course algebra's own operators (set_operators.cpp), for operands
    // that hold each tuple once; their results do too, in the order in which
    // a comparison of every tuple with every other would find them, and are
    // named "TEMP". Hashing makes each linear in its operands and its result
    // (expected time). None prints anything.
    //
    // The tuples of `relation` once each, in order of first occurrence.
    Relation distinct(const Relation& relation);
    // The tuples of `first` that `second` holds too (same attributes).
    Relation intersection(const Relation& first, const Relation& second);
    // An equality join: for each tuple of `left` in order, each tuple of
    // `right` in order whose cells in `rightKeys` equal its cells in
    // `leftKeys`, column by column; the key columns may stand in for the
    // relations' own (a canonical form of their integers). The result takes
    // `leftColumns` of the left tuple, then `rightColumns` of the right one.
    // `keep`, when given, is asked of each pair of rows whether it belongs.
    struct JoinSide {
        const Relation* relation;
        std::vector<const CellColumn*> keys;
        std::vector<std::size_t> columns;
    };
    Relation equalityJoin(const JoinSide& left, const JoinSide& right,
                          const std::function<bool(std::size_t, std::size_t)>& keep = {});
    // The pairs of rows of a product for which `keep` holds, left rows
    // outermost: a join on a condition that no equality can be hashed for.
    Relation filteredProduct(const Relation& left, const Relation& right,
                             const std::function<bool(std::size_t, std::size_t)>& keep);
    // Division: the tuples over `quotientColumns` of `dividend` that occur
    // in it with every tuple of `divisor`, whose attributes are, in order,
    // the dividend's `divisorColumns`. Every such tuple when `divisor` is
    // empty.
    Relation quotient(const Relation& dividend, const std::vector<std::size_t>& quotientColumns,
                      const std::vector<std::size_t>& divisorColumns, const Relation& divisor);

    // Test seam: work limits, for the fuzzer alone; the program sets none
    // and has no way to. They bound what one input may cost, so that an
    // input that is merely slow (a script whose products or replays grow
    // without end) is not taken for a hang. A statement that would pass a
    // limit throws WorkLimitReached (statement_error.h), which the
    // line runner lets through to the test. 0 means no limit.
    struct TestWorkLimits {
        std::size_t tuples = 0;       // of a product, union, projection or insertion target
        std::size_t attributes = 0;   // of a product or projection
        std::size_t loggedLines = 0;  // entries in the command log, replayed lines included
    };
    void setTestWorkLimits(const TestWorkLimits& limits) { limits_ = limits; }

  private:
    // Throws WorkLimitReached when `tuples` or `attributes` passes a test limit.
    void checkSize(std::size_t tuples, std::size_t attributes) const;

    void indexRelation(std::size_t position);
    // Removes the relations of `name` and moves the others over every empty
    // slot, indexing them anew.
    void closeGapsWithout(std::string_view name);

    // The catalogue in order of creation. Removed relations leave an empty
    // slot (marked in `removed_`) until most slots are empty, so that removal
    // by name does not move the others; `firstLive_` is the oldest slot in use.
    std::vector<Relation> relations;
    std::vector<bool> removed_;
    std::size_t removedCount_ = 0;
    std::size_t firstLive_ = 0;
    CommandLog commands;
    std::vector<ReplayedScript> replaying_;
    RunSettings settings_;
    SetMembership sets_;
    EvaluationObserver* observer_ = nullptr;
    std::size_t fileFailures_ = 0;
    std::size_t unsavedLines_ = 0;
    // The entry of the newest line counted in unsavedLines_, while it is the
    // newest counted (a removal of it uncounts it).
    std::size_t newestUnsaved_ = 0;
    bool newestCounted_ = false;
    ActedOn acted_;
    std::int32_t relationCount = 0;
    TestWorkLimits limits_;
    // Name -> positions in `relations`, oldest first.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> byName;
    // The positions of the relations of `name`, oldest first, or nullptr.
    // The entry found last is remembered: a script's INSERT lines name the
    // same relation one after another. An entry of the index stays where it
    // is until it is erased: whatever erases entries of byName (erase,
    // clear, swap) sets lastFound_ to nullptr first.
    const std::vector<std::size_t>* positionsOf(std::string_view name) const {
        if (lastFound_ != nullptr && sameText(lastFound_->first, name)) {
            return &lastFound_->second;
        }
        return findPositions(name);
    }
    const std::vector<std::size_t>* findPositions(std::string_view name) const;
    mutable const decltype(byName)::value_type* lastFound_ = nullptr;
};

// Equality selection: the tuples of `relation` whose cell in `attributeName`
// equals `value` exactly, under the name "TEMP".
Relation equality(std::string attributeName, std::string value, Relation relation);
