// Memory budget; see memory_budget.h.
#include "store/memory_budget.h"

#include <cstdint>
#include <new>

#include "store/platform.h"

namespace memory {

namespace {

int readingsHeld = 0;            // ReadOnce objects alive
bool haveReading = false;        // `reading` was taken while one lives
std::size_t reading = SIZE_MAX;  // what was available then

}  // namespace

ReadOnce::ReadOnce() {
    ++readingsHeld;
}

ReadOnce::~ReadOnce() {
    if (--readingsHeld == 0) {
        haveReading = false;
    }
}

std::size_t available() {
    return platform::memoryAvailable();
}

void require(std::size_t bytes) {
    std::size_t left = 0;
    if (readingsHeld > 0 && bytes < kCheckedAllocation) {
        if (!haveReading) {
            reading = available();
            haveReading = true;
        }
        left = reading;
    } else {
        left = available();
        if (readingsHeld > 0) {
            reading = left;
            haveReading = true;
        }
    }
    if (bytes > left) {
        throw std::bad_alloc();
    }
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
