// Memory budget; see memory_budget.h.
#include "store/memory_budget.h"

#include <cstdint>
#include <new>

#include "store/block_cache.h"
#include "store/platform.h"

namespace memory {

namespace {

int readingsHeld = 0;            // ReadOnce objects alive
bool haveReading = false;        // `reading` was taken while one lives
std::size_t reading = SIZE_MAX;  // what was available then

// What the system leaves the process (without the kept blocks): measured
// afresh, or for a small request while a ReadOnce lives, the one reading.
std::size_t systemLeft(std::size_t bytes) {
    if (readingsHeld > 0 && bytes < kCheckedAllocation) {
        if (!haveReading) {
            reading = platform::memoryAvailable();
            haveReading = true;
        }
        return reading;
    }
    std::size_t left = platform::memoryAvailable();
    if (readingsHeld > 0) {
        reading = left;
        haveReading = true;
    }
    return left;
}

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
    return saturatingAdd(platform::memoryAvailable(), keptBytes());
}

void require(std::size_t bytes) {
    // The kept blocks count as available: they are given back, and the
    // system asked again, before a request is refused.
    if (bytes <= systemLeft(bytes)) {
        return;
    }
    if (keptBytes() > 0) {
        giveBackKept();
        haveReading = false;  // more is left now than was read
        if (bytes <= systemLeft(bytes)) {
            return;
        }
    }
    throw std::bad_alloc();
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
