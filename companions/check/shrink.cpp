// Delta debugging; see shrink.h.
#include "companions/check/shrink.h"

#include <algorithm>

namespace {

// `items` cut into `n` chunks of nearly equal size, in order.
std::vector<std::vector<std::size_t>> chunks(const std::vector<std::size_t>& items, std::size_t n) {
    std::vector<std::vector<std::size_t>> cut(n);
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t size = (items.size() - start) / (n - i);
        cut[i].assign(items.begin() + static_cast<std::ptrdiff_t>(start),
                      items.begin() + static_cast<std::ptrdiff_t>(start + size));
        start += size;
    }
    return cut;
}

std::vector<std::size_t> without(const std::vector<std::size_t>& items,
                                 const std::vector<std::size_t>& chunk) {
    std::vector<std::size_t> rest;
    rest.reserve(items.size() - chunk.size());
    std::set_difference(items.begin(), items.end(), chunk.begin(), chunk.end(),
                        std::back_inserter(rest));
    return rest;
}

}  // namespace

Shrunk shrink(std::size_t items, const std::function<bool(const std::vector<std::size_t>&)>& holds,
              const std::function<bool()>& isLate) {
    Shrunk result;
    bool late = false;
    // Past the time limit every test counts as passing, which ends the loop
    // below at once.
    auto test = [&](const std::vector<std::size_t>& candidate) {
        if (late || isLate()) {
            late = true;
            return false;
        }
        ++result.tests;
        return holds(candidate);
    };
    std::vector<std::size_t> current(items);
    for (std::size_t i = 0; i < items; ++i) {
        current[i] = i;
    }
    if (test({})) {
        result.kept.clear();
        return result;
    }
    std::size_t n = 2;
    while (current.size() >= 2 && !late) {
        n = std::min(n, current.size());
        std::vector<std::vector<std::size_t>> cut = chunks(current, n);
        bool reduced = false;
        // A chunk alone that still fails.
        for (const std::vector<std::size_t>& chunk : cut) {
            if (test(chunk)) {
                current = chunk;
                n = 2;
                reduced = true;
                break;
            }
        }
        // Everything but a chunk (the chunk alone was tried already when n == 2).
        if (!reduced && n > 2) {
            for (const std::vector<std::size_t>& chunk : cut) {
                std::vector<std::size_t> rest = without(current, chunk);
                if (test(rest)) {
                    current = std::move(rest);
                    n = std::max<std::size_t>(n - 1, 2);
                    reduced = true;
                    break;
                }
            }
        }
        if (!reduced) {
            if (n >= current.size()) {
                break;  // no single item can go: 1-minimal
            }
            n = std::min(n * 2, current.size());
        }
    }
    result.kept = std::move(current);
    result.minimal = !late;
    return result;
}
