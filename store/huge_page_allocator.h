// An allocator for large arrays: the cells of columns and hash tables.
//
// Blocks of 2 MiB and more are mapped directly (platform::mapLarge), on
// Linux marked for transparent huge pages, so a table of many megabytes
// needs a handful of TLB entries instead of thousands; probing it then costs
// one cache miss, not a cache miss and a page walk. Smaller blocks come from
// the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "store/memory_budget.h"
#include "store/platform.h"

template <typename T>
class HugePageAllocator {
  public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    explicit HugePageAllocator(const HugePageAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        std::size_t bytes = n * sizeof(T);
        if (bytes < kHuge) {
            return static_cast<T*>(::operator new(bytes));
        }
        if (bytes >= memory::kCheckedAllocation) {
            memory::require(bytes);
        }
        void* p = platform::mapLarge(roundUp(bytes));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) {
        std::size_t bytes = n * sizeof(T);
        if (bytes < kHuge) {
            ::operator delete(p);
        } else {
            platform::unmapLarge(p, roundUp(bytes));
        }
    }

    // `resize` leaves new elements uninitialised instead of zeroing them: the
    // callers overwrite them at once, and a second pass over megabytes of
    // fresh memory would double its cost.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>& /*other*/) const {
        return true;
    }

  private:
    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    static std::size_t roundUp(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }
};
