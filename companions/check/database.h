// The relations dbms-check evaluates queries on, as values, and the script
// that builds them.
//
// A Database holds copies of the relations of a catalogue, in catalogue
// order: the sample relations every new session starts with, then what a
// script built. Copies share their cells with the catalogue they came from,
// so a Database costs little beside it, and a smaller one (`keeping`)
// copies only the rows it keeps. Each evaluation gets a new engine filled
// from a Database (`fill`), so that no statement of one evaluation can
// change what the next one sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "shell/line_runner.h"

struct Database {
    std::vector<Relation> relations;
    // The algebra its script left in force (a script that begins with
    // `.algebra course ;` asks for the course algebra).
    Algebra algebra = Algebra::Own;

    // The index of the relation a lookup by `name` finds (the oldest of the
    // name), or -1.
    int find(std::string_view name) const;
    std::size_t tupleCount() const;
};

// The catalogue of a new session (the sample relations), then, unless
// `script` is empty, `script`.txt replayed into it quietly as "OPEN script ;"
// would, passing over its SAVE lines. `replay` is how that replay ended.
struct LoadedDatabase {
    Database database;
    LineOutcome replay;
};
LoadedDatabase loadDatabase(const std::string& script);

// Whether no two tuples of `relation` hold the same values in its key
// attributes (PRIMARY KEY); true for a relation without a key.
bool keysUnique(const Relation& relation);

// Gives `engine`, a new one, a copy of every relation of `database`, and
// puts its algebra in force.
void fill(DBEngine& engine, const Database& database);

// The rows a smaller database keeps of one relation (ascending).
struct KeptRows {
    std::size_t relation;
    std::vector<std::uint32_t> rows;
};
// `whole` with only the given rows of the relations named in `kept`; the
// other relations stay whole.
Database keeping(const Database& whole, const std::vector<KeptRows>& kept);

// The lines of a script that OPEN loads in a new session to give the
// relations at `shown` of `database`, in that order, with their types,
// VARCHAR sizes, keys and tuples: CREATE TABLE and INSERT INTO lines, or, for
// a relation every new session starts with (Food, MoarFood), DELETE FROM
// and INSERT INTO lines that empty and refill it (CLOSE and CREATE TABLE
// when its attributes are no longer the sample's); first `.algebra course ;`
// for a database of the course algebra.
std::vector<std::string> scriptLines(const Database& database,
                                     const std::vector<std::size_t>& shown);

// Why the relations at `shown` cannot be written as such a script (a name
// that is not one token, a value with a double quote or a line break), or
// the empty text.
std::string unwritable(const Database& database, const std::vector<std::size_t>& shown);
