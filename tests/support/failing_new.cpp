// Failing allocations; see failing_new.h.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

long allocations = 0;
// Index of the allocation to fail; -1 matches none, as the count starts at 0 and rises.
long failing = -1;
bool hasFailed = false;

void* allocate(std::size_t size) {
    // Compares the count before raising it: after failAt(2), two calls pass and the third throws,
    // itself counted.
    if (allocations++ == failing) {
        failing = -1;
        hasFailed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which the check below would take for exhausted memory.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// Shares the count with the throwing forms, so an armed failure can land here too, as null.
void* allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace failing_new {

// Wipes the results too: read failed() and count() before an Armed object ends.
void failAt(long n) {
    failing = n;
    allocations = 0;
    hasFailed = false;
}

long count() {
    return allocations;
}

bool failed() {
    return hasFailed;
}

}  // namespace failing_new

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocateNoThrow(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t /*size*/) noexcept {
    std::free(p);
}
// Runs when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t& /*tag*/) noexcept {
    std::free(p);
}
