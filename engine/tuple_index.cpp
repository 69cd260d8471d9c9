// Tuple hashing; see tuple_index.h.
#include "engine/tuple_index.h"

#include <functional>
#include <string_view>

#include "store/relation.h"
#include "store/short_bytes.h"

namespace {
// A slot: the top kTagBits of the tuple's hash, the source, the row.
constexpr int kRowBits = 36;
constexpr int kSourceBits = 4;
// The tag takes the 24 bits above row and source, so a slot for source 1, row 5 has (1 << 36) + 5
// in its low 40 bits.
constexpr int kTagShift = kRowBits + kSourceBits;
constexpr std::uint64_t kRowMask = (std::uint64_t{1} << kRowBits) - 1;
constexpr std::uint64_t kSourceMask = (std::uint64_t{1} << kSourceBits) - 1;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

// Keeps the size a power of two, since probing masks with size - 1, and at least twice the tuples:
// 8 tuples give 16 slots, 100 give 256.
std::size_t capacityFor(std::size_t tuples) {
    std::size_t capacity = 16;
    while (capacity < tuples * 2) {
        capacity *= 2;
    }
    return capacity;
}
}  // namespace

std::vector<const CellColumn*> TupleIndex::columnsOf(const Relation& relation) {
    std::vector<const CellColumn*> columns;
    columns.reserve(relation.attributeList().size());
    for (const Attribute& a : relation.attributeList()) {
        columns.push_back(&a.column());
    }
    return columns;
}

TupleIndex::TupleIndex(std::vector<std::vector<const CellColumn*>> sources,
                       std::size_t expectedTuples)
    : sources_(std::move(sources)), slots_(capacityFor(expectedTuples), kEmpty) {}

// Mixes the cell hashes in column order, so equal tuples of two sources hash alike only if both
// list their columns in the same order. With no columns, every row gets the starting value.
std::uint64_t TupleIndex::hashOf(std::size_t source, std::size_t row) const {
    std::uint64_t h = 0x84222325cbf29ce4ULL;
    for (const CellColumn* column : sources_[source]) {
        h = mix(h, std::hash<std::string_view>{}((*column)[row]));
    }
    return h;
}

bool TupleIndex::equal(std::uint64_t slot, std::size_t source, std::size_t row) const {
    const auto& left = sources_[(slot >> kRowBits) & kSourceMask];
    std::size_t leftRow = slot & kRowMask;
    const auto& right = sources_[source];
    // The slot's source sets the number of columns compared, so the other source must have at
    // least as many.
    for (std::size_t c = 0; c < left.size(); ++c) {
        if (!sameText((*left[c])[leftRow], (*right[c])[row])) {
            return false;
        }
    }
    return true;
}

void TupleIndex::prefetch(std::uint64_t hash) const {
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

std::size_t TupleIndex::probe(std::uint64_t hash, std::size_t source, std::size_t row) const {
    std::size_t mask = slots_.size() - 1;
    std::uint64_t tag = tagOf(hash);
    // The low hash bits choose the home slot and the top bits form the tag; cells are compared
    // only when the tags agree. The search ends because at least half the slots stay empty, and
    // reaching an empty one means the tuple is absent.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = slots_[i];
        if (slot == kEmpty || (tagOf(slot) == tag && equal(slot, source, row))) {
            return i;
        }
    }
}

bool TupleIndex::contains(std::size_t source, std::size_t row) const {
    return slots_[probe(hashOf(source, row), source, row)] != kEmpty;
}

bool TupleIndex::insert(std::size_t source, std::size_t row) {
    return insertHashed(hashOf(source, row), source, row);
}

std::size_t TupleIndex::rowOf(std::uint64_t slot) {
    return static_cast<std::size_t>(slot & kRowMask);
}

std::uint64_t TupleIndex::tagOf(std::uint64_t hash) {
    return hash >> kTagShift;
}

void TupleIndex::prefetchTuple(std::uint64_t slot, bool bytes) const {
    std::size_t row = rowOf(slot);
    // The columns come from the source named in the slot, which may differ from the source being
    // looked up.
    for (const CellColumn* column : sources_[(slot >> kRowBits) & kSourceMask]) {
        if (bytes) {
            column->prefetchBytes(row);
        } else {
            column->prefetchEnds(row);
        }
    }
}

void TupleIndex::place(std::size_t at, std::uint64_t hash, std::size_t source, std::size_t row) {
    slots_[at] = (tagOf(hash) << kTagShift) | (static_cast<std::uint64_t>(source) << kRowBits) |
                 static_cast<std::uint64_t>(row);
    // With 16 slots, the ninth tuple makes the table grow. Growing moves the entries, so `at` no
    // longer locates this one afterwards.
    if (++used_ * 2 > slots_.size()) {
        grow();
    }
}

bool TupleIndex::insertHashed(std::uint64_t hash, std::size_t source, std::size_t row) {
    std::size_t at = probe(hash, source, row);
    if (slots_[at] != kEmpty) {
        return false;
    }
    place(at, hash, source, row);
    return true;
}

// A tuple repeated within the range is stored and reported once, by the row inserted first; later
// ones find it there.
void TupleIndex::insertRange(std::size_t source, std::size_t first, std::size_t last,
                             RowList* added) {
    inBatches(source, first, last, [&](std::uint64_t hash, std::size_t row) {
        if (insertHashed(hash, source, row) && added != nullptr) {
            added->push_back(static_cast<std::uint32_t>(row));
        }
    });
}

// Nothing is inserted, so an absent tuple that occurs twice in the range is listed twice.
void TupleIndex::missingInRange(std::size_t source, std::size_t first, std::size_t last,
                                RowList& missing) const {
    inBatches(source, first, last, [&](std::uint64_t hash, std::size_t row) {
        if (slots_[probe(hash, source, row)] == kEmpty) {
            missing.push_back(static_cast<std::uint32_t>(row));
        }
    });
}

void TupleIndex::presentInRange(std::size_t source, std::size_t first, std::size_t last,
                                RowList& present) const {
    inBatches(source, first, last, [&](std::uint64_t hash, std::size_t row) {
        if (slots_[probe(hash, source, row)] != kEmpty) {
            present.push_back(static_cast<std::uint32_t>(row));
        }
    });
}

// Rehashes from the cells, so the columns of every stored row must still be readable whenever an
// insertion may grow the table.
void TupleIndex::grow() {
    // The doubled table is allocated before the swap, so a failed allocation leaves the slots as
    // they were.
    Slots old(slots_.size() * 2, kEmpty);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == kEmpty) {
            continue;
        }
        // A slot keeps only the top of its hash; the home slot needs the rest.
        std::size_t i = hashOf((slot >> kRowBits) & kSourceMask, slot & kRowMask) & mask;
        // The stored tuples are already distinct, so the first free slot will do without comparing
        // cells.
        while (slots_[i] != kEmpty) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}
