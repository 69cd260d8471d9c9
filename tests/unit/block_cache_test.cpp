// The blocks of large arrays: freed ones are handed out again, cut and
// joined, without two blocks in use ever sharing a byte, and the memory
// budget gives the kept ones back before it refuses a request.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "store/block_cache.h"
#include "store/memory_budget.h"
#include "store/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define DBMS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBMS_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// A block in use and the byte its used part is filled with.
struct Live {
    char* block;
    std::size_t bytes;
    std::size_t used;
    char mark;
};

void fill(const Live& l) {
    std::memset(l.block, l.mark, l.used);
}

// The first and last byte of every 4 KiB of the used part still hold the mark.
bool intact(const Live& l) {
    for (std::size_t at = 0; at < l.used; at += 4 * kKiB) {
        std::size_t last = at + 4 * kKiB - 1 < l.used ? at + 4 * kKiB - 1 : l.used - 1;
        if (l.block[at] != l.mark || l.block[last] != l.mark) {
            return false;
        }
    }
    return true;
}

TEST(BlockCache, BlocksInUseNeverShareMemory) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> size(memory::kLargeBlock, 6 * kMiB);
    std::uniform_int_distribution<int> action(0, 9);
    std::vector<Live> live;
    char mark = 1;
    for (int step = 0; step < 400; ++step) {
        int a = action(random);
        if (live.empty() || a < 4) {
            std::size_t bytes = size(random);
            Live l{static_cast<char*>(memory::takeBlock(bytes)), bytes, bytes, mark++};
            fill(l);
            live.push_back(l);
        } else if (a < 8) {
            std::size_t i = random() % live.size();
            memory::giveBlock(live[i].block, live[i].bytes);
            live[i] = live.back();
            live.pop_back();
        } else {
            // Grown, with part of it used: the used part comes along, the
            // rest is written afresh.
            Live& l = live[random() % live.size()];
            std::size_t bytes = l.bytes + size(random);
            l.used = l.used / 2;
            l.block = static_cast<char*>(memory::growBlock(l.block, l.bytes, l.used, bytes));
            ASSERT_TRUE(intact(l)) << "step " << step << ": grown block lost its cells";
            l.bytes = bytes;
            l.used = bytes;
            fill(l);
        }
        for (const Live& l : live) {
            ASSERT_TRUE(intact(l)) << "step " << step << ": a block in use was written over";
        }
        ASSERT_LE(memory::keptBytes(), platform::keptBlocksLimit());
    }
    for (const Live& l : live) {
        memory::giveBlock(l.block, l.bytes);
    }
}

TEST(BlockCache, FreedBlocksAreCutAndJoinedAgain) {
    memory::giveBackKept();
    void* whole = memory::takeBlock(kMiB);
    memory::giveBlock(whole, kMiB);
    EXPECT_EQ(memory::keptBytes(), kMiB);
    // The next block of its size is that block; two halves are cut from it
    // in turn, and given back they make it whole again.
    void* again = memory::takeBlock(kMiB);
    EXPECT_EQ(again, whole);
    EXPECT_EQ(memory::keptBytes(), 0u);
    memory::giveBlock(again, kMiB);
    char* first = static_cast<char*>(memory::takeBlock(kMiB / 2));
    char* second = static_cast<char*>(memory::takeBlock(kMiB / 2));
    EXPECT_EQ(first, whole);
    EXPECT_EQ(second, first + kMiB / 2);
    memory::giveBlock(second, kMiB / 2);
    memory::giveBlock(first, kMiB / 2);
    EXPECT_EQ(memory::keptBytes(), kMiB);
    EXPECT_EQ(memory::takeBlock(kMiB), whole);
    memory::giveBlock(whole, kMiB);
    // Sizes are rounded up, so that nearly equal requests share blocks.
    EXPECT_EQ(memory::blockSize(memory::kLargeBlock + 1), memory::kLargeBlock + 64 * kKiB);
    EXPECT_EQ(memory::blockSize(2 * kMiB + 1), 4 * kMiB);
    memory::giveBackKept();
    EXPECT_EQ(memory::keptBytes(), 0u);
}

TEST(BlockCache, GrowingKeepsTheUsedPartWhereverTheBlockGoes) {
    memory::giveBackKept();
    Live l{static_cast<char*>(memory::takeBlock(200 * kKiB)), 200 * kKiB, 150 * kKiB, 'g'};
    fill(l);
    // In place or moved by the system: no block is kept yet.
    l.block = static_cast<char*>(memory::growBlock(l.block, l.bytes, l.used, 3 * kMiB));
    l.bytes = 3 * kMiB;
    EXPECT_TRUE(intact(l));
    // Into a kept block that holds the new size.
    void* kept = memory::takeBlock(8 * kMiB);
    memory::giveBlock(kept, 8 * kMiB);
    l.block = static_cast<char*>(memory::growBlock(l.block, l.bytes, l.used, 5 * kMiB));
    l.bytes = 5 * kMiB;
    EXPECT_EQ(static_cast<void*>(l.block), kept);
    EXPECT_TRUE(intact(l));
    memory::giveBlock(l.block, l.bytes);
    memory::giveBackKept();
}

#if !defined(DBMS_ADDRESS_SANITIZER)
// Under an address-space limit (which AddressSanitizer's reserved shadow
// memory leaves no room for), with the kept blocks taking up most of what is
// left: a request that fits once they are given back is not refused.
// Keeps 96 MiB of blocks and limits the address space to what the process
// has mapped and `left` more; false when that could not be set up.
bool keepBlocksUnderALimit(std::size_t left) {
    memory::giveBackKept();
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(memory::takeBlock(32 * kMiB));
    }
    for (void* b : blocks) {
        memory::giveBlock(b, 32 * kMiB);
    }
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    rlimit limit{};
    return read && getrlimit(RLIMIT_AS, &limit) == 0 &&
           (limit.rlim_cur = pages * 4096 + left, setrlimit(RLIMIT_AS, &limit) == 0);
}

bool required(std::size_t bytes) {
    try {
        memory::require(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Under an address-space limit (which AddressSanitizer's reserved shadow
// memory leaves no room for), with the kept blocks taking up most of what is
// left: a request that fits once they are given back is not refused, also a
// small one while the budget answers from one reading (memory::ReadOnce).
TEST(MemoryBudget, KeptBlocksAreGivenBackBeforeARefusal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!keepBlocksUnderALimit(48 * kMiB)) {
                std::_Exit(3);
            }
            bool fits = required(100 * kMiB);
            std::_Exit(fits && memory::keptBytes() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            if (!keepBlocksUnderALimit(8 * kMiB)) {
                std::_Exit(3);
            }
            memory::ReadOnce once;
            if (!required(1 * kMiB)) {
                std::_Exit(3);
            }
            // The reading says 8 MiB; once the kept blocks are back, more.
            bool fits = required(12 * kMiB);
            std::_Exit(fits && memory::keptBytes() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

#if defined(DBMS_ADDRESS_SANITIZER)
// A kept block is poisoned: a large array used after it was freed is caught,
// as an array of the heap is.
TEST(BlockCache, AKeptBlockIsCaughtWhenUsed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(memory::takeBlock(kMiB));
            memory::giveBlock(const_cast<char*>(block), kMiB);
            block[kMiB / 2] = 1;
        },
        "use-after-poison");
}
#endif

// An ordinary allocation that fails (the new handler runs) gets the kept
// blocks back before it is tried again; with none kept it fails.
TEST(MemoryBudget, AFailedAllocationGetsTheKeptBlocksBack) {
    void* block = memory::takeBlock(kMiB);
    memory::giveBlock(block, kMiB);
    ASSERT_GT(memory::keptBytes(), 0u);
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    handler();
    EXPECT_EQ(memory::keptBytes(), 0u);
    EXPECT_THROW(handler(), std::bad_alloc);
}

}  // namespace
