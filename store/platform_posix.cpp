// The Linux side of the platform seam; see platform.h.
#include "store/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/interrupt.h"

namespace {

constexpr std::size_t kUnlimited = SIZE_MAX;
// Kept free of the machine's and the cgroup's memory for the rest of the
// program and for the small allocations around a large one.
constexpr std::size_t kMargin = std::size_t{64} << 20;
// Blocks of this size and more are mapped for transparent huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Reads a small file into `buffer` without allocating; its length, or -1.
// No std::string here: this runs when memory is short.
long readSmall(const char* path, char* buffer, std::size_t size) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    std::size_t used = 0;
    while (used + 1 < size) {
        ssize_t n = ::read(fd, buffer + used, size - 1 - used);
        if (n <= 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer[used] = '\0';
    return static_cast<long>(used);
}

// The decimal number at the start of `text`; false for none ("max").
bool number(const char* text, std::size_t& value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    value = std::strtoull(text, nullptr, 10);
    return true;
}

std::size_t machineAvailable() {
    char buffer[8192];
    if (readSmall("/proc/meminfo", buffer, sizeof buffer) < 0) {
        return kUnlimited;
    }
    const char* field = std::strstr(buffer, "MemAvailable:");
    if (field == nullptr) {
        return kUnlimited;
    }
    field += std::strlen("MemAvailable:");
    while (*field == ' ') {
        ++field;
    }
    std::size_t kib = 0;
    return number(field, kib) ? kib * 1024 : kUnlimited;
}

// What each memory cgroup from the process's own up to the root of the
// hierarchy still allows. `tag` finds the hierarchy's line in
// /proc/self/cgroup; `base` is where it is mounted. A folder that is not
// there (a container sees only its own part of the tree) is passed over.
std::size_t cgroupAvailable(const char* cgroups, const char* tag, const char* base,
                            const char* maxFile, const char* currentFile) {
    const char* line = std::strstr(cgroups, tag);
    // The unified hierarchy's tag must begin its line ("10::" is not "0::").
    while (line != nullptr && tag[0] == '0' && line != cgroups && line[-1] != '\n') {
        line = std::strstr(line + 1, tag);
    }
    if (line == nullptr) {
        return kUnlimited;
    }
    line += std::strlen(tag);
    char path[4096];
    std::size_t root = std::strlen(base);
    std::size_t length = std::strcspn(line, "\n");
    if (root + length + 64 >= sizeof path) {
        return kUnlimited;
    }
    std::memcpy(path, base, root);
    std::memcpy(path + root, line, length);
    length += root;
    while (length > root && path[length - 1] == '/') {
        --length;
    }
    std::size_t least = kUnlimited;
    for (;;) {
        char value[64];
        std::size_t max = 0;
        std::size_t current = 0;
        // Room was checked above: the file names are short.
        std::snprintf(path + length, sizeof path - length, "/%s", maxFile);
        bool limited = readSmall(path, value, sizeof value) > 0 && number(value, max);
        std::snprintf(path + length, sizeof path - length, "/%s", currentFile);
        if (limited && readSmall(path, value, sizeof value) > 0 && number(value, current)) {
            std::size_t left = current < max ? max - current : 0;
            least = left < least ? left : least;
        }
        if (length <= root) {
            break;
        }
        while (length > root && path[length - 1] != '/') {
            --length;
        }
        while (length > root && path[length - 1] == '/') {
            --length;
        }
    }
    return least;
}

std::size_t cgroupsAvailable() {
    char cgroups[4096];
    if (readSmall("/proc/self/cgroup", cgroups, sizeof cgroups) < 0) {
        return kUnlimited;
    }
    // The unified hierarchy ("0::/path"), and the memory controller of the
    // older one ("N:memory:/path").
    std::size_t unified =
        cgroupAvailable(cgroups, "0::", "/sys/fs/cgroup", "memory.max", "memory.current");
    std::size_t legacy = cgroupAvailable(cgroups, ":memory:", "/sys/fs/cgroup/memory",
                                         "memory.limit_in_bytes", "memory.usage_in_bytes");
    return unified < legacy ? unified : legacy;
}

std::size_t addressSpaceAvailable() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kUnlimited;
    }
    char buffer[128];
    std::size_t pages = 0;
    if (readSmall("/proc/self/statm", buffer, sizeof buffer) <= 0 || !number(buffer, pages)) {
        return kUnlimited;
    }
    std::size_t used = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return used < limit.rlim_cur ? limit.rlim_cur - used : 0;
}

}  // namespace

namespace platform {

std::size_t memoryAvailable() {
    // Past what the machine or the cgroup can give, the kernel ends the
    // process: keep a margin there for the rest of the program. Past the
    // address-space limit an allocation just fails, so that one is taken
    // as it stands.
    auto lessMargin = [](std::size_t bytes) { return bytes > kMargin ? bytes - kMargin : 0; };
    std::size_t least = lessMargin(machineAvailable());
    std::size_t cgroup = lessMargin(cgroupsAvailable());
    std::size_t space = addressSpaceAvailable();
    least = cgroup < least ? cgroup : least;
    return space < least ? space : least;
}

void* mapLarge(std::size_t bytes) {
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    if (bytes >= kHugePage) {
        ::madvise(block, bytes, MADV_HUGEPAGE);
    }
    return block;
}

void unmapLarge(void* block, std::size_t bytes) {
    ::munmap(block, bytes);
}

void* remapLarge(void* block, std::size_t bytes, std::size_t newBytes) {
    void* grown = ::mremap(block, bytes, newBytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        return nullptr;
    }
    if (newBytes >= kHugePage && bytes < kHugePage) {
        ::madvise(grown, newBytes, MADV_HUGEPAGE);
    }
    return grown;
}

std::size_t keptBlocksLimit() {
    static const std::size_t limit = [] {
        long pages = ::sysconf(_SC_PHYS_PAGES);
        long size = ::sysconf(_SC_PAGESIZE);
        if (pages <= 0 || size <= 0) {
            return std::size_t{64} << 20;
        }
        return static_cast<std::size_t>(pages) / 8 * static_cast<std::size_t>(size);
    }();
    return limit;
}

namespace {

std::uintptr_t askStackFloor() {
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

std::uintptr_t stackFloor() {
    // Asking the system reads /proc for the main thread: once per thread.
    thread_local const std::uintptr_t floor = askStackFloor();
    return floor;
}

bool hostStackNearlyFull() {
    return false;  // the program's calls take the one stack
}

bool syncToDevice(int fd) {
    return ::fsync(fd) == 0;
}

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

namespace {

void requestInterrupt(int /*signal*/) {
    interruptRequested = 1;
}

}  // namespace

void catchInterrupts() {
    // No SA_RESTART: a read waiting at the prompt returns, so the shell can
    // start a fresh line.
    struct sigaction action {};
    action.sa_handler = requestInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
