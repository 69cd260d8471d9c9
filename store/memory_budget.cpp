// Memory budget; see memory_budget.h.
#include "store/memory_budget.h"

#include <cstdint>
#include <new>

#include "store/block_cache.h"
#include "store/platform.h"

namespace memory {

std::size_t available() {
    return saturatingAdd(platform::memoryAvailable(), keptBytes());
}

void require(std::size_t bytes) {
    // The kept blocks count as available: they are given back, and the
    // system asked again, before a request is refused.
    if (bytes <= platform::memoryAvailable()) {
        return;
    }
    if (keptBytes() > 0) {
        giveBackKept();
        if (bytes <= platform::memoryAvailable()) {
            return;
        }
    }
    throw std::bad_alloc();
}

std::size_t saturatingMulAdd(std::size_t a, std::size_t b, std::size_t c) {
    std::size_t product = 0;
    std::size_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) {
        return SIZE_MAX;
    }
    return sum;
}

}  // namespace memory
