// What an engine knows of its relations as sets, for the course algebra.
//
// A relation of the course algebra holds each tuple once. Rather than test
// a relation again at every use, the engine remembers which states of
// relations (Relation::contentVersion) it has found to be sets, and, for
// each relation of the catalogue that INSERT adds to, an index of its
// tuples, so that an INSERT finds the tuple already there in constant
// expected time instead of reading the whole relation. Both are kept only
// while they fit: a relation changed in any other way has another version,
// and its index is built again when next needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/tuple_index.h"
#include "store/relation.h"

class SetMembership {
  public:
    // True when `relation`, as it is, was found to hold each tuple once.
    bool known(const Relation& relation) const {
        return sets_.count(relation.contentVersion()) != 0;
    }
    // `relation`, as it is, holds each tuple once.
    void note(const Relation& relation) { sets_.insert(relation.contentVersion()); }
    // What `other` knows of sets, for copies of its relations.
    void learnFrom(const SetMembership& other) {
        sets_.insert(other.sets_.begin(), other.sets_.end());
    }

    enum class Insertion { Added, AlreadyThere, NotInserted };
    // Appends `values` to `relation`, a set at catalogue position
    // `position`, unless it holds that tuple already (the insertion trace is
    // printed either way, as Relation::insertTupleViews prints it); a tuple
    // of the wrong size is refused by the relation as ever (NotInserted).
    // `traced`: the trace printed (the run's setting).
    Insertion insertOnce(std::size_t position, Relation& relation,
                         std::span<const std::string_view> values, bool traced);

    // Forgets the index of the relation at `position` (it left the
    // catalogue), or every index (the catalogue moved).
    void forget(std::size_t position) { indexes_.erase(position); }
    void forgetIndexes() { indexes_.clear(); }

  private:
    struct Index {
        std::uint64_t version = 0;
        std::unique_ptr<TupleIndex> tuples;
    };
    std::unordered_set<std::uint64_t> sets_;
    std::unordered_map<std::size_t, Index> indexes_;
};
