// The WebAssembly side of the platform seam; see platform.h.
//
// The page runs the program in a worker, one session per worker: its memory
// is the WebAssembly heap, its files live in the runtime's in-memory file
// system (the page copies them to and from the browser's storage), and it
// reads no terminal and gets no signal.
#include <emscripten/em_js.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

#include "store/platform.h"

// The browser's own stack, which every call of the compiled program takes
// frames of, is smaller than the program's and cannot be asked how full it
// is: it is tried, by calls as deep as the room the deepest level of a
// statement still needs, which fail, and are caught, when it is not there.
// The frames of those calls take about 100 bytes each (more before the
// browser compiles them).
EM_JS(int, browser_stack_nearly_full, (int calls), {
    function probe(n, a, b, c) {
        return n <= 0 ? a + b + c : probe(n - 1, b, c, a) + 1;
    }
    try {
        probe(calls, 1, 2, 3);
        return 0;
    } catch (e) {
        return 1;
    }
});

namespace platform {

std::size_t memoryAvailable() {
    // The heap grows in place up to its maximum; below its top, the
    // allocator's free chunks can be handed out again.
    std::size_t top = emscripten_get_heap_size();
    std::size_t max = emscripten_get_heap_max();
    std::size_t freeInside = static_cast<std::size_t>(mallinfo().fordblks);
    return (max > top ? max - top : 0) + freeInside;
}

void* mapLarge(std::size_t bytes) {
    return std::malloc(bytes);
}

void unmapLarge(void* block, std::size_t /*bytes*/) {
    std::free(block);
}

void* remapLarge(void* block, std::size_t /*bytes*/, std::size_t newBytes) {
    return std::realloc(block, newBytes);
}

std::size_t keptBlocksLimit() {
    return 0;  // what the heap frees stays in it, warm, for the next request
}

std::uintptr_t stackFloor() {
    return emscripten_stack_get_end();
}

bool hostStackNearlyFull() {
    // Room for about 200 KB of frames: the refusal's message, its unwinding,
    // and a level of the evaluators' several large frames.
    constexpr int kCalls = 600;
    return browser_stack_nearly_full(kCalls) != 0;
}

bool syncToDevice(int /*fd*/) {
    return true;  // no device: the page stores the files
}

bool isTerminal(int /*fd*/) {
    return false;
}

void catchInterrupts() {}

void ignoreBrokenPipes() {}

}  // namespace platform
