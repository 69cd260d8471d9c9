// Blocks of large arrays and the freed ones kept; see block_cache.h.
//
// The kept blocks are a small table, searched whole: a program holds a
// handful of large arrays per relation, and the table never allocates. A
// kept block may be a piece of a block that was given back whole (the rest
// was cut off for a smaller request): every block is whole pages of one
// mapping, so any piece of it can be handed out, unmapped or remapped alone.
#include "store/block_cache.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "store/memory_budget.h"
#include "store/platform.h"

// Under AddressSanitizer a kept block is poisoned, so that a use of a large
// array after it was freed is caught as it would be in the heap.
#if defined(__SANITIZE_ADDRESS__)
#define DBMS_POISON_KEPT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBMS_POISON_KEPT 1
#endif
#endif
#if defined(DBMS_POISON_KEPT)
#include <sanitizer/asan_interface.h>
#define POISON_KEPT(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define UNPOISON_KEPT(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define POISON_KEPT(start, bytes) ((void)(start), (void)(bytes))
#define UNPOISON_KEPT(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace memory {

namespace {

constexpr std::size_t kGranule = std::size_t{64} << 10;  // a whole number of pages anywhere
constexpr std::size_t kHuge = std::size_t{2} << 20;
// Kept blocks at most; the oldest goes to make room for a newer one.
constexpr std::size_t kSlots = 48;

struct Kept {
    char* start;
    std::size_t bytes;
    std::uint64_t freed;  // when it was given back: the oldest goes first
};

class BlockCache {
  public:
    void* take(std::size_t bytes) {
        std::size_t size = blockSize(bytes);
        if (void* block = takeKept(size)) {
            return block;
        }
        void* block = mapFresh(size);
        inUse_ += size;
        peak_ = inUse_ > peak_ ? inUse_ : peak_;
        return block;
    }

    void give(void* block, std::size_t bytes) noexcept {
        std::size_t size = blockSize(bytes);
        inUse_ -= size;
        keep(static_cast<char*>(block), size, ++clock_);
    }

    void* grow(void* block, std::size_t bytes, std::size_t used, std::size_t newBytes) {
        std::size_t size = blockSize(bytes);
        std::size_t newSize = blockSize(newBytes);
        if (newSize == size) {
            return block;
        }
        // A kept block that holds the new size costs a copy of what is used;
        // growing in place costs a fresh page for every page added, which the
        // kernel must zero, and which is dearer than copying one. A block
        // that reaches huge pages is copied into a fresh one too: the small
        // pages it has would stay small where the system moved them.
        void* moved = takeKept(newSize);
        if (moved == nullptr && size < kHuge && newSize >= kHuge) {
            moved = take(newBytes);
        }
        if (moved != nullptr) {
            if (used > 0) {
                std::memcpy(moved, block, used);
            }
            give(block, bytes);
            return moved;
        }
        if (newSize >= kCheckedAllocation) {
            require(newSize);
        }
        std::size_t added = newSize - size;
        makeRoomFor(added);
        void* grown = platform::remapLarge(block, size, newSize);
        if (grown == nullptr && kept_ > 0) {
            giveBackAll();
            grown = platform::remapLarge(block, size, newSize);
        }
        if (grown == nullptr) {
            // Not to be grown where it lies (nor moved whole): a new block,
            // and the old one given back once it is copied.
            void* fresh = take(newBytes);
            if (used > 0) {
                std::memcpy(fresh, block, used);
            }
            give(block, bytes);
            return fresh;
        }
        inUse_ += added;
        peak_ = inUse_ > peak_ ? inUse_ : peak_;
        return grown;
    }

    std::size_t keptBytes() const { return kept_; }

    void giveBackAll() noexcept {
        for (std::size_t i = 0; i < count_; ++i) {
            UNPOISON_KEPT(slots_[i].start, slots_[i].bytes);
            platform::unmapLarge(slots_[i].start, slots_[i].bytes);
        }
        count_ = 0;
        kept_ = 0;
    }

  private:
    // The smallest kept block that holds `size`, cut to it, or nullptr.
    void* takeKept(std::size_t size) noexcept {
        std::size_t best = count_;
        for (std::size_t i = 0; i < count_; ++i) {
            if (slots_[i].bytes >= size &&
                (best == count_ || slots_[i].bytes < slots_[best].bytes)) {
                best = i;
            }
        }
        if (best == count_) {
            return nullptr;
        }
        Kept found = slots_[best];
        removeSlot(best);
        if (found.bytes > size) {
            // The rest stays kept, as old as the block it was part of.
            keep(found.start + size, found.bytes - size, found.freed);
        }
        inUse_ += size;
        peak_ = inUse_ > peak_ ? inUse_ : peak_;
        UNPOISON_KEPT(found.start, size);
        return found.start;
    }

    void* mapFresh(std::size_t size) {
        if (size >= kCheckedAllocation) {
            require(size);
        }
        makeRoomFor(size);
        void* block = platform::mapLarge(size);
        if (block == nullptr && kept_ > 0) {
            giveBackAll();
            block = platform::mapLarge(size);
        }
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }

    // Before `size` more bytes are mapped: the oldest kept blocks go until
    // the blocks in use and kept, with the new ones, come to no more than the
    // most the blocks in use have ever come to.
    void makeRoomFor(std::size_t size) noexcept {
        std::size_t inUse = inUse_ + size;
        std::size_t bound = inUse > peak_ ? inUse : peak_;
        while (kept_ > 0 && inUse + kept_ > bound) {
            dropOldest();
        }
    }

    void keep(char* start, std::size_t size, std::uint64_t freed) noexcept {
        // Joined with the kept blocks on either side: the pieces of a block
        // cut for several smaller requests grow back into it as they return.
        for (std::size_t i = 0; i < count_;) {
            Kept& k = slots_[i];
            if (k.start + k.bytes == start || start + size == k.start) {
                start = k.start < start ? k.start : start;
                size += k.bytes;
                freed = k.freed > freed ? k.freed : freed;
                removeSlot(i);
            } else {
                ++i;
            }
        }
        std::size_t limit = platform::keptBlocksLimit();
        if (size > limit) {
            UNPOISON_KEPT(start, size);
            platform::unmapLarge(start, size);
            return;
        }
        while (count_ > 0 && (count_ == kSlots || kept_ + size > limit)) {
            dropOldest();
        }
        POISON_KEPT(start, size);
        slots_[count_++] = Kept{start, size, freed};
        kept_ += size;
    }

    void dropOldest() noexcept {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < count_; ++i) {
            if (slots_[i].freed < slots_[oldest].freed) {
                oldest = i;
            }
        }
        UNPOISON_KEPT(slots_[oldest].start, slots_[oldest].bytes);
        platform::unmapLarge(slots_[oldest].start, slots_[oldest].bytes);
        removeSlot(oldest);
    }

    void removeSlot(std::size_t i) noexcept {
        kept_ -= slots_[i].bytes;
        slots_[i] = slots_[--count_];
    }

    Kept slots_[kSlots]{};
    std::size_t count_ = 0;
    std::size_t kept_ = 0;   // bytes in slots_
    std::size_t inUse_ = 0;  // bytes of blocks handed out
    std::size_t peak_ = 0;   // the most inUse_ has been
    std::uint64_t clock_ = 0;
};

// Initialised before any code runs and never destroyed (it has nothing to
// destroy): blocks are given back by destructors of other static objects too.
constinit BlockCache theCache;

BlockCache& cache() {
    return theCache;
}

// An ordinary allocation that fails gets the kept blocks back first, then
// whatever handler was there before.
std::new_handler previousHandler = nullptr;

void giveBackThenFail() {
    if (cache().keptBytes() > 0) {
        cache().giveBackAll();
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler();
        return;
    }
    throw std::bad_alloc();
}

void watchOrdinaryAllocations() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        previousHandler = std::set_new_handler(giveBackThenFail);
    }
}

}  // namespace

std::size_t blockSize(std::size_t bytes) {
    std::size_t step = bytes < kHuge ? kGranule : kHuge;
    if (bytes > SIZE_MAX - step) {
        return SIZE_MAX;
    }
    return (bytes + step - 1) / step * step;
}

void* takeBlock(std::size_t bytes) {
    if (blockSize(bytes) == SIZE_MAX) {
        throw std::bad_alloc();
    }
    watchOrdinaryAllocations();
    return cache().take(bytes);
}

void giveBlock(void* block, std::size_t bytes) noexcept {
    cache().give(block, bytes);
}

void* growBlock(void* block, std::size_t bytes, std::size_t used, std::size_t newBytes) {
    if (blockSize(newBytes) == SIZE_MAX) {
        throw std::bad_alloc();
    }
    return cache().grow(block, bytes, used, newBytes);
}

std::size_t keptBytes() {
    return cache().keptBytes();
}

void giveBackKept() noexcept {
    cache().giveBackAll();
}

}  // namespace memory
