// Tuple hashing; see tuple_index.h.
#include "engine/tuple_index.h"

#include <functional>
#include <string_view>

namespace {
constexpr int kRowBits = 56;
constexpr std::uint64_t kRowMask = (std::uint64_t{1} << kRowBits) - 1;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::size_t capacityFor(std::size_t tuples) {
    std::size_t capacity = 16;
    while (capacity < tuples * 2) {
        capacity *= 2;
    }
    return capacity;
}
}  // namespace

TupleIndex::TupleIndex(std::vector<std::vector<const CellColumn*>> sources,
                       std::size_t expectedTuples)
    : sources_(std::move(sources)), slots_(capacityFor(expectedTuples), Slot{0, kEmpty}) {}

std::uint64_t TupleIndex::hashOf(std::size_t source, std::size_t row) const {
    std::uint64_t h = 0x84222325cbf29ce4ULL;
    for (const CellColumn* column : sources_[source]) {
        h = mix(h, std::hash<std::string_view>{}((*column)[row]));
    }
    return h;
}

bool TupleIndex::equal(std::uint64_t ref, std::size_t source, std::size_t row) const {
    const auto& left = sources_[ref >> kRowBits];
    std::size_t leftRow = ref & kRowMask;
    const auto& right = sources_[source];
    for (std::size_t c = 0; c < left.size(); ++c) {
        if ((*left[c])[leftRow] != (*right[c])[row]) {
            return false;
        }
    }
    return true;
}

std::size_t TupleIndex::probe(std::uint64_t hash, std::size_t source, std::size_t row) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.ref == kEmpty || (slot.hash == hash && equal(slot.ref, source, row))) {
            return i;
        }
    }
}

bool TupleIndex::contains(std::size_t source, std::size_t row) const {
    return slots_[probe(hashOf(source, row), source, row)].ref != kEmpty;
}

bool TupleIndex::insert(std::size_t source, std::size_t row) {
    std::uint64_t hash = hashOf(source, row);
    std::size_t at = probe(hash, source, row);
    if (slots_[at].ref != kEmpty) {
        return false;
    }
    slots_[at] = Slot{hash, (static_cast<std::uint64_t>(source) << kRowBits) | row};
    if (++used_ * 2 > slots_.size()) {
        grow();
    }
    return true;
}

void TupleIndex::grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty});
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.ref == kEmpty) {
            continue;
        }
        std::size_t i = slot.hash & mask;
        while (slots_[i].ref != kEmpty) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}
