// Random databases; see random_database.h.
#include "companions/check/random_database.h"

#include <algorithm>
#include <set>

#include "language/condition.h"

namespace {

// Builds small random variants of a database on which two queries may give different results. The
// constructor gathers the pools of cell values once: per attribute its own values, and per type
// all values, new ones and those fit for sharing. Each call of next() then draws tuple counts and
// cells through below() and pick(), which use one generator, so adding, dropping or reordering
// draws or calls changes what a seed gives. base_ is a reference, so the database passed in must
// outlive the object, and its relations must keep the attributes the pools were built from.
constexpr std::size_t kFewestMost = 2;  // the most tuples a relation gets on the first try
constexpr std::size_t kMostMost = 8;    // and on the last
// 45 + 40 + 10 is 95, so rolls from 95 to 99 ask for new values. The sum has to stay below 100, or
// no roll would ask for them.
constexpr int kOwnPercent = 45;         // of cells drawn from their own attribute's values
constexpr int kSharedPercent = 40;      // from the type's few shared values of this database
constexpr int kTypePercent = 10;        // from all values of the type; the rest are new
constexpr std::size_t kShared = 2;      // shared values a type gets in each database
constexpr int kKeyTries = 8;            // draws of a key cell before a tuple is left out

// The set sorts as well as dropping repeats, so what a draw picks does not depend on the order of
// the rows.
std::vector<std::string> distinct(const Attribute& attribute) {
    std::set<std::string, std::less<>> values;
    for (std::size_t row = 0; row < attribute.cellCount(); ++row) {
        values.emplace(attribute.cell(row));
    }
    return {values.begin(), values.end()};
}

void addUnique(std::vector<std::string>& values, std::string value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(std::move(value));
    }
}

}  // namespace

RandomDatabases::RandomDatabases(const Database& base, std::vector<std::size_t> relations,
                                 const std::vector<Literal>& literals, std::uint64_t seed)
    : base_(base), relations_(std::move(relations)), random_(seed) {
    std::map<std::string, std::set<std::string>> ofType;
    std::map<std::string, std::set<std::string>> shareable;
    std::vector<std::int64_t> integers;
    // Goes over all relations, not just those to fill, so a value held elsewhere in the database
    // can turn up in a cell of the same type.
    for (const Relation& relation : base.relations) {
        for (const Attribute& a : relation.attributeList()) {
            for (std::string& value : distinct(a)) {
                if (auto number = readInteger(value); number && typeWord(a) == "INTEGER") {
                    integers.push_back(*number);
                }
                ofType[typeWord(a)].insert(std::move(value));
            }
        }
    }
    for (std::size_t index : relations_) {
        std::vector<std::vector<std::string>> attributes;
        for (const Attribute& a : base.relations[index].attributeList()) {
            std::vector<std::string> own = distinct(a);
            std::vector<std::int64_t> numbers;
            bool integer = typeWord(a) == "INTEGER";
            for (const std::string& value : own) {
                if (auto number = readInteger(value); number && integer) {
                    numbers.push_back(*number);
                }
            }
            // Replaces the numbers by the two just outside their range: 3, 7 and 5 leave 2 and 8.
            // The held values themselves are already in own.
            if (!numbers.empty()) {
                auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
                std::int64_t lowest = *low;
                std::int64_t highest = *high;
                numbers = {lowest - 1, highest + 1};
            }
            for (const Literal& literal : literals) {
                // Matches by attribute name alone, so a literal compared with id serves the id of
                // each relation to fill.
                if (literal.attribute != a.nameRef()) {
                    continue;
                }
                addUnique(own, literal.text);
                if (auto number = readInteger(literal.text); number && integer) {
                    // For a condition on 18 this offers 17 and 19 beside 18 itself, the values on
                    // which >, >= and = part ways.
                    numbers.push_back(*number - 1);
                    numbers.push_back(*number + 1);
                }
            }
            for (std::int64_t n : numbers) {
                // Leaves out neighbours that do not fit 32 bits, such as the one above 2147483647.
                if (n >= INT32_MIN && n <= INT32_MAX) {
                    addUnique(own, std::to_string(n));
                }
            }
            shareable[typeWord(a)].insert(own.begin(), own.end());
            attributes.push_back(std::move(own));
            ofType[typeWord(a)];  // every type read gets new values below
        }
        own_.push_back(std::move(attributes));
    }
    for (auto& [type, values] : ofType) {
        ofType_[type].assign(values.begin(), values.end());
        std::set<std::string>& shared = shareable[type];
        std::vector<std::string>& fresh = fresh_[type];
        if (type == "INTEGER") {
            // minmax_element on an empty vector would give end iterators, which must not be read.
            // Starting from 0 gives -1 and 1 as new values.
            if (integers.empty()) {
                integers.push_back(0);
            }
            auto [low, high] = std::minmax_element(integers.begin(), integers.end());
            for (std::int64_t n : {*low - 1, *high + 1}) {
                if (n >= INT32_MIN && n <= INT32_MAX) {
                    addUnique(fresh, std::to_string(n));
                }
            }
        } else {
            for (const char* text : {"new", "other"}) {
                // A word the database already holds is not new. If both are held, fresh stays
                // empty and draw falls back on another pool.
                if (values.count(text) == 0) {
                    addUnique(fresh, text);
                }
            }
        }
        shared.insert(fresh.begin(), fresh.end());
        shareable_[type].assign(shared.begin(), shared.end());
    }
}

// The limit is a multiple of n, and draws from it upward are repeated. With a largest number of 10
// and n = 3 the limit would be 9, so 9 and 10 are drawn again and 0, 1 and 2 stay equally likely.
// n must not be 0, so pick needs a list that is not empty.
std::uint64_t RandomDatabases::below(std::uint64_t n) {
    // The standard fixes mt19937_64's numbers but not a distribution's, so the
    // range is taken here: by rejection, which keeps every value as likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x = random_();
    while (x >= limit) {
        x = random_();
    }
    return x % n;
}

const std::string& RandomDatabases::pick(const std::vector<std::string>& values) {
    return values[below(values.size())];
}

Database RandomDatabases::next(std::size_t attempt, std::size_t attempts) {
    std::size_t most = kFewestMost;
    if (attempts > 1) {
        // Multiplies before dividing, so the growth is gradual: of 13 attempts, number 0 gets 2,
        // number 6 gets 5 and number 12 gets 8. A single attempt stays at 2, which avoids dividing
        // by 0.
        most += (kMostMost - kFewestMost) * attempt / (attempts - 1);
    }
    std::map<std::string, std::vector<std::string>> shared;
    for (const auto& [type, values] : shareable_) {
        std::vector<std::string>& few = shared[type];
        for (std::size_t k = 0; k < kShared && !values.empty(); ++k) {
            few.push_back(pick(values));
        }
    }
    // Starts from a full copy of the base, so relations not being filled keep their tuples and
    // nothing carries over from an earlier call.
    Database database = base_;
    for (std::size_t r = 0; r < relations_.size(); ++r) {
        const Relation& model = base_.relations[relations_[r]];
        std::vector<Attribute> attributes;
        std::vector<std::size_t> key;
        for (const Attribute& a : model.attributeList()) {
            if (a.isKey()) {
                key.push_back(attributes.size());
            }
            attributes.push_back(a.emptyCopy());
        }
        auto draw = [&](std::size_t c) -> std::string_view {
            std::string type = typeWord(attributes[c]);
            auto roll = static_cast<int>(below(100));
            const std::vector<std::string>& own = own_[r][c];
            const std::vector<std::string>& few = shared[type];
            const std::vector<std::string>& typed = ofType_[type];
            const std::vector<std::string>& fresh = fresh_[type];
            // Own values by the roll, then the shared few, the type's, then
            // new ones; whichever is empty gives way to the next that is not.
            const std::vector<std::string>* order[] = {&own, &few, &typed, &fresh};
            // Running totals 45, 85, 95 and 100: a roll of 60 passes the first and stops at the
            // shared few.
            int limits[] = {kOwnPercent, kOwnPercent + kSharedPercent,
                            kOwnPercent + kSharedPercent + kTypePercent, 100};
            std::size_t from = 0;
            while (from < 3 && roll >= limits[from]) {
                ++from;
            }
            // Wraps around, so a roll for new values that finds none goes on to the attribute's
            // own.
            for (std::size_t tried = 0; tried < 4; ++tried) {
                const std::vector<std::string>& values = *order[(from + tried) % 4];
                if (!values.empty()) {
                    return pick(values);
                }
            }
            return {};
        };
        std::set<std::vector<std::string>> keys;
        // The + 1 lets the count reach most itself; 0 is possible too and leaves the relation
        // empty.
        std::size_t count = below(most + 1);
        std::vector<std::string> cells(attributes.size());
        for (std::size_t row = 0; row < count; ++row) {
            for (std::size_t c = 0; c < attributes.size(); ++c) {
                cells[c] = draw(c);
            }
            // Without a key the loop below is skipped, and the relation may hold the same tuple
            // more than once.
            bool free = key.empty();
            for (int tries = 0; !free && tries < kKeyTries; ++tries) {
                std::vector<std::string> values;
                values.reserve(key.size());
                for (std::size_t c : key) {
                    values.push_back(cells[c]);
                }
                // insert tests the key and reserves it in one step. When it is taken, just the key
                // cells are redrawn and the others stay.
                free = keys.insert(std::move(values)).second;
                if (!free) {
                    for (std::size_t c : key) {
                        cells[c] = draw(c);
                    }
                }
            }
            // With few possible keys a relation can end up with fewer tuples than count.
            if (!free) {
                continue;
            }
            for (std::size_t c = 0; c < attributes.size(); ++c) {
                attributes[c].addCell(cells[c]);
            }
        }
        database.relations[relations_[r]] = Relation(model.nameRef(), std::move(attributes));
    }
    return database;
}
