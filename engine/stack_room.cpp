// Stack room; see stack_room.h.
#include "engine/stack_room.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// What the deepest level still does after the test: one operator on its
// operands, its insertion traces, the refusal's message and the unwinding.
// Sanitized builds have far larger frames.
constexpr std::uintptr_t kReserve = std::uintptr_t{kSanitized ? 512U : 128U} << 10;

// The lowest address of this thread's stack (stacks grow down on every
// platform the program builds for); 0 when the system does not say. For the
// main thread the system derives it from the stack limit of the process.
std::uintptr_t stackFloor() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    void* low = nullptr;
    std::size_t size = 0;
    int result = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return result == 0 ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

}  // namespace

bool stackNearlyFull() {
    // Asking the system reads /proc for the main thread: once per thread.
    thread_local const std::uintptr_t floor = stackFloor();
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return floor != 0 && here < floor + kReserve;
}
