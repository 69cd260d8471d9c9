// The check of a query against a reference; see check.h.
#include "companions/check/check.h"

#include <algorithm>
#include <chrono>

#include "companions/check/random_database.h"
#include "companions/check/shrink.h"

namespace {

// The indexes in `database` of the relations named, ascending.
std::vector<std::size_t> indexesOf(const Database& database,
                                   std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::size_t> found;
    for (const std::vector<std::string>* names : lists) {
        for (const std::string& name : *names) {
            int index = database.find(name);
            if (index >= 0 && std::find(found.begin(), found.end(),
                                        static_cast<std::size_t>(index)) == found.end()) {
                found.push_back(static_cast<std::size_t>(index));
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// `database` with the relations at `emptied` holding no tuples.
Database withoutTuples(const Database& database, const std::vector<std::size_t>& emptied) {
    Database emptier = database;
    for (std::size_t r : emptied) {
        emptier.relations[r] = database.relations[r].withRows({});
    }
    return emptier;
}

// A side is empty when its evaluation gave no result. The reference is also empty when the query
// gave none, because it is then not evaluated at all, so callers test both before comparing.
struct Pair {
    std::optional<Relation> query;
    std::optional<Relation> reference;
};

Pair evaluatePair(const Evaluation& query, const Evaluation& reference, const Database& database,
                  const Limits& limits) {
    Pair pair;
    pair.query = evaluateQuickly(query, database, limits);
    if (pair.query) {
        pair.reference = evaluateQuickly(reference, database, limits);
    }
    return pair;
}

bool pastDeadline(const Limits& limits) {
    return limits.deadline > 0 && processSeconds() > limits.deadline;
}

// The tuples of the relations at `shown`, one item each, relation by relation.
struct Item {
    // An index into Database::relations, not a position in `shown`.
    std::size_t relation;
    std::uint32_t row;
};

// Items come grouped in the order of `shown`, with rows ascending; keepingItems depends on this
// order. With shown {0, 2} holding two tuples and one, the items are {0,0}, {0,1}, {2,0}.
std::vector<Item> itemsOf(const Database& database, const std::vector<std::size_t>& shown) {
    std::vector<Item> items;
    for (std::size_t r : shown) {
        for (std::size_t row = 0; row < database.relations[r].tupleCount(); ++row) {
            items.push_back({r, static_cast<std::uint32_t>(row)});
        }
    }
    return items;
}

// Builds the database that keeps just the items whose indexes are in `kept`, which must be
// ascending. With the items {0,0}, {0,1}, {2,0} and kept {0, 2}, relation 0 keeps row 0 and
// relation 2 keeps row 0.
Database keepingItems(const Database& whole, const std::vector<std::size_t>& shown,
                      const std::vector<Item>& items, const std::vector<std::size_t>& kept) {
    std::vector<KeptRows> rows;
    rows.reserve(shown.size());
    for (std::size_t r : shown) {
        // Each shown relation gets an entry even if none of its rows is kept, so it is passed on
        // with an empty row list instead of being missing.
        rows.push_back({r, {}});
    }
    std::size_t at = 0;
    for (std::size_t k : kept) {
        // `at` only moves forward and has no bounds test. It stops in time because the items
        // follow the order of `shown` and `kept` is ascending; an unordered `kept` would run past
        // the end.
        while (rows[at].relation != items[k].relation) {
            ++at;
        }
        rows[at].rows.push_back(items[k].row);
    }
    return keeping(whole, rows);
}

// Shrinks `database`, on which the two differ in tuples: the tuples of the
// relations at `varied`; those at `emptied` (which only lines off the
// answers' paths read) are shown as well, without tuples.
Counterexample shrinkOn(const Database& database, const std::vector<std::size_t>& varied,
                        const std::vector<std::size_t>& emptied, const Evaluation& query,
                        const Evaluation& reference, const CheckOptions& options) {
    const std::vector<std::size_t>& shown = varied;
    Database base = withoutTuples(database, emptied);
    std::vector<Item> items = itemsOf(base, shown);
    auto differs = [&](const Database& candidate) {
        Pair pair = evaluatePair(query, reference, candidate, options.limits);
        return pair.query && pair.reference &&
               compareResults(*pair.query, *pair.reference, options.asSets).tuplesDiffer();
    };
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(options.shrinkSeconds));
    Shrunk shrunk = shrink(
        items.size(),
        [&](const std::vector<std::size_t>& kept) {
            return differs(keepingItems(base, shown, items, kept));
        },
        [&] {
            return std::chrono::steady_clock::now() > deadline || pastDeadline(options.limits);
        });
    Counterexample found;
    found.database = keepingItems(base, shown, items, shrunk.kept);
    // Its script is read in the algebra the two were evaluated in.
    found.database.algebra = options.limits.algebra.value_or(found.database.algebra);
    found.shown = shown;
    found.shown.insert(found.shown.end(), emptied.begin(), emptied.end());
    std::sort(found.shown.begin(), found.shown.end());
    found.minimal = shrunk.minimal;
    found.tests = shrunk.tests;
    Pair pair = evaluatePair(query, reference, found.database, options.limits);
    if (!pair.query || !pair.reference) {
        // What shrinking kept differed when it was tested; the same lines
        // give the same results again unless a limit struck this time.
        found.database = base;
        found.database.algebra = options.limits.algebra.value_or(base.algebra);
        found.minimal = false;
        pair = evaluatePair(query, reference, base, options.limits);
    }
    if (pair.query && pair.reference) {
        found.query = *pair.query;
        found.reference = *pair.reference;
        found.comparison = compareResults(found.query, found.reference, options.asSets);
    }
    return found;
}

// `database` with cell `row` of attribute `column` of relation `r` set to `value`.
Database withCell(const Database& database, std::size_t r, std::size_t column, std::size_t row,
                  std::string_view value) {
    // The change is made on a full copy, so the caller can drop a candidate that fails its test
    // and still hold the original.
    Database changed = database;
    const Relation& relation = database.relations[r];
    std::vector<Attribute> attributes = relation.attributeList();
    Attribute replaced = attributes[column].emptyCopy();
    for (std::size_t i = 0; i < relation.tupleCount(); ++i) {
        // The attribute is rebuilt cell by cell in row order, so the other cells stay in line with
        // their tuples. `row` must be below the tuple count, or nothing is replaced.
        replaced.addCell(i == row ? value : attributes[column].cell(i));
    }
    attributes[column] = std::move(replaced);
    changed.relations[r] = Relation(relation.nameRef(), std::move(attributes));
    return changed;
}

// A counterexample found on a random database may hold values drawn from
// other attributes or new ones; each is replaced by the first of its own
// attribute's values (random_database.h) with which the two still differ,
// so that the example reads like the data the person knows.
// True when a value was replaced.
// A value of a key attribute is replaced only where no two tuples then share
// their key.
bool useOwnValues(Counterexample& found, const RandomDatabases& random,
                  const std::vector<std::size_t>& varied, const Evaluation& query,
                  const Evaluation& reference, const CheckOptions& options) {
    bool replaced = false;
    for (std::size_t which = 0; which < varied.size(); ++which) {
        std::size_t r = varied[which];
        for (std::size_t c = 0; c < found.database.relations[r].attributeList().size(); ++c) {
            const std::vector<std::string>& values = random.ownValues(which, c);
            for (std::size_t row = 0; row < found.database.relations[r].tupleCount(); ++row) {
                std::string_view cell = found.database.relations[r].attributeList()[c].cell(row);
                bool isKnown = std::find(values.begin(), values.end(), cell) != values.end();
                for (std::size_t v = 0; v < values.size() && !isKnown; ++v) {
                    if (pastDeadline(options.limits)) {
                        break;
                    }
                    Database candidate = withCell(found.database, r, c, row, values[v]);
                    if (!keysUnique(candidate.relations[r])) {
                        continue;
                    }
                    Pair pair = evaluatePair(query, reference, candidate, options.limits);
                    if (pair.query && pair.reference &&
                        compareResults(*pair.query, *pair.reference, options.asSets)
                            .tuplesDiffer()) {
                        found.database = std::move(candidate);
                        found.query = std::move(*pair.query);
                        found.reference = std::move(*pair.reference);
                        isKnown = true;
                        replaced = true;
                    }
                }
            }
        }
    }
    found.comparison = compareResults(found.query, found.reference, options.asSets);
    return replaced;
}

}  // namespace

// Counts the shown relations only; tuples in the rest of the database are left out.
std::size_t Counterexample::tuples() const {
    std::size_t count = 0;
    for (std::size_t r : shown) {
        count += database.relations[r].tupleCount();
    }
    return count;
}

CheckResult check(const Evaluation& query, const Evaluation& reference, const Database& database,
                  const CheckOptions& options) {
    CheckResult result;
    result.query = query.answer();
    result.reference = reference.answer();
    result.comparison = compareResults(result.query, result.reference, options.asSets);
    std::vector<std::size_t> varied =
        indexesOf(database, {&query.relationsRead(), &reference.relationsRead()});
    std::vector<std::size_t> emptied;
    for (std::size_t r :
         indexesOf(database, {&query.relationsAlsoRead(), &reference.relationsAlsoRead()})) {
        if (std::find(varied.begin(), varied.end(), r) == varied.end()) {
            emptied.push_back(r);
        }
    }
    if (result.comparison.tuplesDiffer()) {
        result.counterexample = shrinkOn(database, varied, emptied, query, reference, options);
        return result;
    }
    if (result.comparison.agreement == Agreement::OtherAttributes || options.search == 0) {
        return result;
    }
    std::vector<Literal> literals = query.literals();
    const std::vector<Literal>& more = reference.literals();
    literals.insert(literals.end(), more.begin(), more.end());
    RandomDatabases random(database, varied, literals, options.seed);
    for (std::size_t attempt = 0; attempt < options.search; ++attempt) {
        if (pastDeadline(options.limits)) {
            break;
        }
        Database candidate = random.next(attempt, options.search);
        ++result.searched;
        Pair pair = evaluatePair(query, reference, candidate, options.limits);
        if (pair.query && pair.reference &&
            compareResults(*pair.query, *pair.reference, options.asSets).tuplesDiffer()) {
            result.foundOnTry = attempt + 1;
            Counterexample found = shrinkOn(candidate, varied, emptied, query, reference, options);
            if (useOwnValues(found, random, varied, query, reference, options)) {
                // Other values may let a tuple go that could not before.
                std::size_t tests = found.tests;
                found = shrinkOn(found.database, varied, emptied, query, reference, options);
                found.tests += tests;
            }
            result.counterexample = std::move(found);
            break;
        }
    }
    return result;
}
