// An allocator for large arrays: the cells of columns, hash tables and lists
// of rows.
//
// Blocks of memory::kLargeBlock and more come from the block cache
// (block_cache.h): freed ones are kept for the next array, so that a result
// is written into pages that are already there instead of pages the kernel
// must fault in and zero, and from 2 MiB on they are mapped for transparent
// huge pages, so a table of many megabytes needs a handful of TLB entries
// instead of thousands; probing it then costs one cache miss, not a cache
// miss and a page walk. Smaller blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "store/block_cache.h"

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
        if (bytes < memory::kLargeBlock) {
            return static_cast<T*>(::operator new(bytes));
        }
        return static_cast<T*>(memory::takeBlock(bytes));
    }

    void deallocate(T* p, std::size_t n) {
        std::size_t bytes = n * sizeof(T);
        if (bytes < memory::kLargeBlock) {
            ::operator delete(p);
        } else {
            memory::giveBlock(p, bytes);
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
};

// Rows of a relation, in the order an operator chose them.
using RowList = std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>>;
