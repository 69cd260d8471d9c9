// Checking a query against a reference on a database: the comparison of
// their results, and, when they differ in tuples, a small database on which
// they still differ.
//
// Both have been evaluated on the database (evaluation.h) and could be. When
// their tuples differ, the tuples of the relations their answers' lines read
// are shrunk by delta debugging (shrink.h) while the results still differ, so
// the counterexample is 1-minimal: without any one of its tuples they agree.
// The relations that only their other lines read are shown too, emptied, so
// that every line of the two runs on the counterexample as it ran here.
// When they agree and `search` asks for it, random small databases of the
// same relations (random_database.h) are tried, and the first that tells
// them apart is shrunk the same way; then each value drawn from another
// attribute or made up is replaced, where the difference allows it, by one
// of its own attribute's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "companions/check/comparison.h"
#include "companions/check/database.h"
#include "companions/check/evaluation.h"

struct CheckOptions {
    bool asSets = false;
    std::size_t search = 0;  // random databases to try when the results agree
    std::uint64_t seed = 1;
    Limits limits;
    double shrinkSeconds = 10;  // of the clock, for one shrinking
};

struct Counterexample {
    Database database;
    std::vector<std::size_t> shown;  // the relations the two read, in catalogue order
    Relation query{"TEMP"};
    Relation reference{"TEMP"};
    Comparison comparison;
    bool minimal = true;
    std::size_t tests = 0;  // evaluations of the pair while shrinking

    std::size_t tuples() const;
};

struct CheckResult {
    Relation query{"TEMP"};  // the results on the given database
    Relation reference{"TEMP"};
    Comparison comparison;
    std::optional<Counterexample> counterexample;
    std::size_t searched = 0;    // random databases tried
    std::size_t foundOnTry = 0;  // the try (from 1) that told them apart; 0 for none
};

// `query` and `reference`: evaluated on `database`, with failure() == None.
// The search and the shrinking end early at options.limits.deadline.
CheckResult check(const Evaluation& query, const Evaluation& reference, const Database& database,
                  const CheckOptions& options);
