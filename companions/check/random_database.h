// Random small databases of the same relations, to tell apart two queries
// that agree on the database they were given.
//
// Each database has the relations of the given one, and those the queries
// read are replaced by a few random tuples. A cell is drawn, most often,
// from its own attribute's values: those it holds, the literals the
// queries' conditions compare it with, and for an integer one on either
// side of each such literal and of its smallest and largest value. Else it
// is drawn from a couple of values the database picks for each type anew
// (from every attribute's values of the type and a few new ones), which
// attributes of that type then share often, so that queries that join or
// intersect the wrong attributes meet equal values; from the values of every
// attribute of its type in the database; or from a few new ones (texts no
// attribute holds, integers beyond all of them).
//
// A relation with a PRIMARY KEY gets no two tuples with the same key: a
// tuple whose key is taken has its key cells drawn again, a few times, and
// is left out when none is free, so that no database shows what no real
// database of the relation can hold.
//
// The sequence depends on the seed alone (not on the standard library), so
// a run can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "companions/check/database.h"
#include "companions/check/evaluation.h"

class RandomDatabases {
  public:
    // `relations`: the indexes in `base` of the relations to fill at random.
    RandomDatabases(const Database& base, std::vector<std::size_t> relations,
                    const std::vector<Literal>& literals, std::uint64_t seed);

    // The database for try `attempt` of `attempts`: later tries have more
    // tuples (from at most 2 to at most 8 a relation).
    Database next(std::size_t attempt, std::size_t attempts);

    // The values a cell of attribute `column` of the `which`th relation to
    // fill is drawn from most often (its own, as described above).
    const std::vector<std::string>& ownValues(std::size_t which, std::size_t column) const {
        return own_[which][column];
    }

  private:
    // A number from 0 to n - 1, the same for a seed with any standard library.
    std::uint64_t below(std::uint64_t n);
    const std::string& pick(const std::vector<std::string>& values);

    const Database& base_;
    std::vector<std::size_t> relations_;
    // Per relation to fill, per attribute: the values it holds.
    std::vector<std::vector<std::vector<std::string>>> own_;
    std::map<std::string, std::vector<std::string>> ofType_;
    std::map<std::string, std::vector<std::string>> fresh_;
    // Per type: what its values are drawn from for the shared pool (the
    // type's values and the new ones together).
    std::map<std::string, std::vector<std::string>> shareable_;
    std::mt19937_64 random_;
};
