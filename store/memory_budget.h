// How much more memory the process can have, and the refusal of work that
// would need more.
//
// On a machine that overcommits, an allocation far beyond what is left
// succeeds and the kernel's out-of-memory killer ends the process later, when
// the pages are touched, taking every unsaved change with it. So large
// allocations and results whose size is known in advance are checked first
// against the least of: the memory the machine has available, what the
// process's cgroup (and each cgroup above it) still allows, and what the
// address-space limit leaves (platform::memoryAvailable; in the web page's
// WebAssembly build, what the heap may still grow to). Work that does not
// fit throws std::bad_alloc, exactly as a failed allocation does, before
// anything is changed or printed.
//
// The freed blocks that the process keeps for its next results
// (block_cache.h) are memory it has: they count as available, and they are
// given back to the system before a request that does not fit without them
// is refused.
#pragma once

#include <cstddef>

namespace memory {

// Bytes the process can still allocate, by the three measures above (each
// one that cannot be read counts as unlimited), less a margin for the rest
// of the program where going over the edge would end the process (the
// machine's and the cgroup's memory), and the kept blocks besides.
std::size_t available();

// Throws std::bad_alloc unless `bytes` more fit in what is available; the
// kept blocks are given back first when it takes them.
void require(std::size_t bytes);

// Requests of at least this many bytes are checked (by the allocator of
// large arrays, and by the operators that measure a result in advance);
// smaller ones are left to the heap, which fails them in time by itself.
inline constexpr std::size_t kCheckedAllocation = std::size_t{16} << 20;

// For a process that runs a great many short statements in fresh engines
// under an address-space limit of its own (dbms-check's grading): while a
// ReadOnce lives, requests below kCheckedAllocation are checked against one
// reading of what is available, taken at the first of them, instead of
// reading the system's status files again for each (which costs more than
// the statements). Under the address-space limit the heap refuses what does
// not fit in time by itself; larger requests are measured afresh as always.
class ReadOnce {
  public:
    ReadOnce();
    ~ReadOnce();
    ReadOnce(const ReadOnce&) = delete;
    ReadOnce& operator=(const ReadOnce&) = delete;
};

// a * b + c, and a + b, or SIZE_MAX when that does not fit in a size_t.
std::size_t saturatingMulAdd(std::size_t a, std::size_t b, std::size_t c = 0);
inline std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    return saturatingMulAdd(a, 1, b);
}

}  // namespace memory
