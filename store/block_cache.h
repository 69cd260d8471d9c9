// The memory of large arrays (the cells of columns, hash tables, lists of
// rows), and the freed blocks kept warm for the next result.
//
// A block taken from the system costs a page fault and a page the kernel
// zeroes for every page it touches, and that cost comes again for every
// result, since each one is written into memory the last one gave back: on
// large relations the kernel's part outweighed the operator's. So a freed
// block is kept here instead of being unmapped, and the next block is cut
// from the smallest kept one that holds it (what is left over stays kept).
//
// What is kept is bounded: never more than platform::keptBlocksLimit(), and,
// counting the blocks in use, never more than the most the blocks in use
// ever came to (the oldest kept block goes first). The memory budget
// (memory_budget.h) counts what is kept as available and gives it all back
// before it refuses a request; a block that the system will not give, and
// an ordinary allocation that fails, get the same second chance. A program
// that frees nothing keeps nothing: taking and giving back allocate no
// memory of their own.
//
// Blocks are rounded up: to 64 KiB, and from 2 MiB on to whole 2 MiB, which
// platform::mapLarge maps for transparent huge pages. Where the system keeps
// freed memory warm by itself (the web page's heap) nothing is kept here.
#pragma once

#include <cstddef>

namespace memory {

// Arrays of at least this many bytes take their blocks from here; smaller
// ones come from the ordinary heap, which keeps its own freed memory warm.
inline constexpr std::size_t kLargeBlock = std::size_t{128} << 10;

// The size of the block a request of `bytes` (>= kLargeBlock) is given.
std::size_t blockSize(std::size_t bytes);

// A block of blockSize(bytes) bytes, its contents unspecified. A fresh block
// of kCheckedAllocation bytes or more is first checked against the budget.
// Throws std::bad_alloc when none can be had.
void* takeBlock(std::size_t bytes);

// Gives back a block of takeBlock or growBlock, with the `bytes` it was
// asked for.
void giveBlock(void* block, std::size_t bytes) noexcept;

// The block `block` of `bytes`, grown to hold `newBytes` (> bytes): its
// first `used` bytes are kept, it may move, and the block to use from now
// on is returned. Throws std::bad_alloc, leaving `block` as it was, when
// the room cannot be had.
void* growBlock(void* block, std::size_t bytes, std::size_t used, std::size_t newBytes);

// Bytes of freed blocks kept for reuse now.
std::size_t keptBytes();

// Gives every kept block back to the system.
void giveBackKept() noexcept;

}  // namespace memory
