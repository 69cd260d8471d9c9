// Coverage-guided fuzzing of the plain line reader (LineReader).
//
// An input is a script of what the reader's caller does and of what its
// system calls answer. Before each call of `next` one control byte says
// whether the caller first drops the buffered input (as the read loop does
// after Ctrl-C) and whether it asks `hasBufferedLine`. Every read and poll
// the reader makes takes the next event byte:
//   kind 0, 1   the next 1 to 32 bytes of the input arrive
//   kind 2      a run of 4 KiB to 64 KiB copies of the next byte arrives
//   kind 3      the read is interrupted by a signal (EINTR)
//   kind 4      no input yet (EAGAIN); the wait that follows is ready, or
//               interrupted
//   kind 5      end of input (the read returns 0)
//   kind 6, 7   the read fails (EIO)
// (kind = event & 7; the bits above give the size or the wait's outcome).
// When the script runs out, every read is the end of input (and the caller
// drops what is buffered before each call).
//
// A model of the stream checks every answer: the lines returned are the
// bytes that arrived, split at line feeds, less what was dropped; a last line
// without a line feed comes at the end of input, then only End; an interrupt
// or a failure is reported exactly when the system call gave one, and no
// read is made after the end of input. `hasBufferedLine` answers true exactly
// when a whole line is waiting, and then `next` makes no system call. A
// failed check aborts, which libFuzzer reports as a crash with its input.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/line_reader.h"

namespace {

constexpr int kFd = 7;  // any number: the reader only hands it to the system calls
// Longer scripts find nothing new and buffer more runs (fuzz/run.sh passes
// the same bound as -max_len).
constexpr std::size_t kMaxInput = 1024;

struct Script {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    bool done() const { return at == size; }
    std::uint8_t take() { return done() ? std::uint8_t{5} : data[at++]; }
};

// What the fake system calls saw and did during one call of `next`.
struct Calls {
    int count = 0;
    bool interrupted = false;  // the last call gave EINTR
    bool failed = false;       // the last call gave EIO
    bool ended = false;        // a read has returned 0
    bool readAfterEnd = false;
    bool waitReady = true;  // how the wait after the last EAGAIN ends
    std::string arrived;    // bytes handed to the reader during this call
};

Script script;
Calls calls;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "line reader: %s\n", what);
    std::abort();
}

ssize_t fakeRead(int fd, void* data, std::size_t size) {
    if (fd != kFd || size == 0) {
        fail("read of the wrong descriptor or of nothing");
    }
    ++calls.count;
    calls.interrupted = calls.failed = false;
    if (calls.ended) {
        calls.readAfterEnd = true;
    }
    std::uint8_t event = script.take();
    std::size_t n = 0;
    switch (event & 7) {
        case 0:
        case 1:
            n = std::min<std::size_t>(
                {static_cast<std::size_t>(event >> 3) % 32 + 1, script.size - script.at, size});
            std::memcpy(data, script.data + script.at, n);
            script.at += n;
            break;
        case 2: {
            std::size_t run = (static_cast<std::size_t>(event >> 3) % 16 + 1) << 12;
            n = std::min(run, size);
            std::memset(data, script.take(), n);
            break;
        }
        case 3:
            calls.interrupted = true;
            errno = EINTR;
            return -1;
        case 4:
            calls.waitReady = (event & 8) == 0;
            errno = EAGAIN;
            return -1;
        case 5:
            calls.ended = true;
            return 0;
        default:
            calls.failed = true;
            errno = EIO;
            return -1;
    }
    if (n == 0) {  // the script ran out while bytes were due
        calls.ended = true;
        return 0;
    }
    calls.arrived.append(static_cast<const char*>(data), n);
    return static_cast<ssize_t>(n);
}

int fakePoll(struct pollfd* fds, nfds_t count, int /*timeout*/) {
    if (count != 1 || fds[0].fd != kFd || (fds[0].events & POLLIN) == 0) {
        fail("a wait for something else than input on the descriptor");
    }
    ++calls.count;
    calls.interrupted = calls.failed = false;
    if (!calls.waitReady) {
        calls.interrupted = true;
        errno = EINTR;
        return -1;
    }
    fds[0].revents = POLLIN;
    return 1;
}

// The bytes that arrived and were neither returned nor dropped.
class Pending {
  public:
    void add(const std::string& bytes) { bytes_ += bytes; }
    void clear() {
        bytes_.clear();
        start_ = 0;
    }
    std::string_view view() const { return std::string_view(bytes_).substr(start_); }
    void consume(std::size_t n) {
        start_ += n;
        if (start_ > bytes_.size() / 2) {
            bytes_.erase(0, start_);
            start_ = 0;
        }
    }

  private:
    std::string bytes_;
    std::size_t start_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    script = Script{data, size, 0};
    calls = Calls{};
    LineReader reader(kFd, LineReader::System{&fakeRead, &fakePoll});
    Pending pending;
    // Each round takes a byte of the script or ends the input, so this ends;
    // the bound only guards the harness.
    for (std::size_t round = 0; round < 4 * size + 16; ++round) {
        std::uint8_t control = script.take();
        if ((control & 1) != 0) {
            reader.discardBuffered();
            pending.clear();
        }
        bool waiting = pending.view().find('\n') != std::string_view::npos;
        bool asked = (control & 2) != 0;
        if (asked && reader.hasBufferedLine() != waiting) {
            fail("hasBufferedLine disagrees with what is buffered");
        }
        calls.count = 0;
        calls.arrived.clear();
        std::string_view line;
        LineReader::Status status = reader.next(line);
        pending.add(calls.arrived);
        if (calls.readAfterEnd) {
            fail("a read after the end of input");
        }
        if (asked && waiting && calls.count != 0) {
            fail("a system call although a line was buffered");
        }
        if (status != LineReader::Status::Interrupted && calls.interrupted) {
            fail("an interrupt that was not reported");
        }
        std::string_view expected = pending.view();
        switch (status) {
            case LineReader::Status::Line: {
                std::size_t feed = expected.find('\n');
                if (feed == std::string_view::npos && (!calls.ended || expected.empty())) {
                    fail("a line without a line feed before the end of input, or an empty one");
                }
                std::size_t length = feed == std::string_view::npos ? expected.size() : feed;
                if (line != expected.substr(0, length)) {
                    fail("a line that differs from the bytes that arrived");
                }
                pending.consume(feed == std::string_view::npos ? length : length + 1);
                break;
            }
            case LineReader::Status::End:
                if (!calls.ended || !expected.empty()) {
                    fail("the end of input with input left, or before the input ended");
                }
                return 0;
            case LineReader::Status::Interrupted:
                if (!calls.interrupted) {
                    fail("an interrupt that no system call gave");
                }
                break;
            case LineReader::Status::Error:
                if (!calls.failed || reader.error() != EIO) {
                    fail("a failure that no system call gave");
                }
                return 0;
        }
    }
    fail("the reader did not come to the end of its input");
}
