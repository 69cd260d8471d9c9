// Stack room; see stack_room.h.
#include "engine/stack_room.h"

#include <cstddef>
#include <cstdint>

#include "store/platform.h"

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

}  // namespace

bool stackNearlyFull() {
    std::uintptr_t floor = platform::stackFloor();
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return (floor != 0 && here < floor + kReserve) || platform::hostStackNearlyFull();
}
