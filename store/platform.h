// What the program asks of the system it runs on, in one place.
//
// Two sides implement it: platform_posix.cpp for Linux (the program at a
// terminal, in a pipe, the companions) and platform_wasm.cpp for the
// WebAssembly build that the web page runs in a worker. Everything else is
// the same code on both: the page can never disagree with the shell.
//
// On the web side there is no device to sync, no signal and no terminal:
// the page keeps the files in the browser's storage itself, and stops a
// running statement by ending the worker that runs it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes the process can still allocate before an allocation fails or the
// system ends the process (see memory_budget.h, which checks large requests
// against it). Linux: the least of the memory the machine has available and
// what the process's cgroups still allow (each less a margin for the rest of
// the program) and what the address-space limit leaves. WebAssembly: what
// the heap may still grow to under its maximum, plus what its allocator
// holds free.
std::size_t memoryAvailable();

// A block of `bytes` for a large array, its contents unspecified, or nullptr
// when none can be had. Linux maps it directly, blocks of 2 MiB and more for
// transparent huge pages.
void* mapLarge(std::size_t bytes);
// Gives back a block of mapLarge with the same `bytes`. On Linux any run of
// whole pages of a block may be given back alone.
void unmapLarge(void* block, std::size_t bytes);
// The block of mapLarge (of `bytes`) grown to `newBytes`, its contents kept,
// perhaps moved; nullptr, the block unchanged, when it cannot grow. Linux
// moves the pages themselves, copying nothing.
void* remapLarge(void* block, std::size_t bytes, std::size_t newBytes);
// How many bytes of freed large blocks are worth keeping for reuse
// (store/block_cache.h). Linux: an eighth of the machine's memory, since a
// block given back costs a fault and a zeroed page for every page of the
// next one. WebAssembly: none, since the heap never gives its memory back.
std::size_t keptBlocksLimit();

// The lowest address of the running thread's stack (stacks grow down on
// every platform the program builds for), or 0 when the system does not
// say. For the main thread on Linux the system derives it from the stack
// limit of the process (`ulimit -s`). Cheap: a system that must be asked
// is asked once per thread.
std::uintptr_t stackFloor();

// Whether the host that runs the program (a browser, for WebAssembly) has
// little room left on the stack of its own that the program's calls take
// beside the program's stack, which the host ends the program at
// overflowing. False where there is no such stack.
bool hostStackNearlyFull();

// Flushes what was written to the open file or folder `fd` to its device.
// False with errno set when that failed.
bool syncToDevice(int fd);

// Whether `fd` is a terminal.
bool isTerminal(int fd);

// From now on Ctrl-C at the terminal sets interruptRequested (interrupt.h)
// instead of ending the program, and a read waiting for input returns.
void catchInterrupts();

// A write to a closed pipe fails with an error instead of ending the
// process with a signal.
void ignoreBrokenPipes();

}  // namespace platform
