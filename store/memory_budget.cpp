// Memory budget; see memory_budget.h.
#include "store/memory_budget.h"

#include <cstdint>
#include <new>

#include "store/platform.h"

namespace memory {

std::size_t available() {
    return platform::memoryAvailable();
}

void require(std::size_t bytes) {
    // Reserves nothing: the answer holds only for this moment, and a request equal to what is
    // available passes.
    if (bytes > available()) {
        throw std::bad_alloc();
    }
}

std::size_t saturatingMulAdd(std::size_t a, std::size_t b, std::size_t c) {
    std::size_t product = 0;
    std::size_t sum = 0;
    // The sum is computed only from a product that fit; SIZE_MAX * 1 + 1 fails at the addition.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) {
        return SIZE_MAX;
    }
    return sum;
}

}  // namespace memory
