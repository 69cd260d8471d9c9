// Buffered console writer; see output.h.
#include "store/output.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "store/messages.h"

Output::Output() : buffer_(new char[kCapacity]) {}

Output::~Output() {
    drain();
    delete[] buffer_;
}

void Output::writeNumber(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error code can be ignored.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Fills the buffer to the brim and drains only when more text is still to come. With 65530 bytes
// used, a 10-byte text puts 6 in, drains, then starts the buffer again with 4.
void Output::writeSlow(std::string_view text) {
    while (!text.empty()) {
        if (used_ == kCapacity) {
            drain();
        }
        std::size_t room = kCapacity - used_;
        std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void Output::drain() {
    if (used_ == 0) {
        return;
    }
    // Noted before used_ is reset, because endsLine() falls back on it once the buffer is empty.
    if (!discard_) {
        lastShown_ = buffer_[used_ - 1];
    }
    if (discard_) {
        // dropped
    } else if (capture_ != nullptr) {
        capture_->append(buffer_, used_);
        // With captureKeep_ 100, a sink of 80 bytes given 50 more loses its first 30.
        if (capture_->size() > captureKeep_) {
            capture_->erase(0, capture_->size() - captureKeep_);
        }
    } else if (!broken_) {
        writeOut();
    }
    // Reset before the handler runs: it may throw, and the same bytes must not be handed on again.
    used_ = 0;
    if (broken_ && onBroken_ != nullptr) {
        void (*handler)() = onBroken_;
        // Cleared first, so a handler that throws or prints is not called a second time.
        onBroken_ = nullptr;
        handler();
    }
}

void Output::writeOut() {
    const char* p = buffer_;
    std::size_t left = used_;
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        // A write that returns 0 sets no errno, so EIO takes its place.
        int error = n == 0 ? EIO : errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // A non-blocking descriptor whose reader is behind: wait for room.
            struct pollfd room {
                STDOUT_FILENO, POLLOUT, 0
            };
            // Waits without a time limit; if the descriptor has failed meanwhile, the next write
            // finds out.
            if (::poll(&room, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
            error = errno;
        }
        broken_ = true;
        failure_ = error;
        if (error != EPIPE && reportFailures_) {
            reportOnStandardError(msg::kWriteError, error);
        }
        return;
    }
}

void Output::captureInto(std::string* sink, std::size_t keepLast) {
    // Bytes already buffered still belong to the previous destination.
    drain();
    capture_ = sink;
    captureKeep_ = keepLast;
}

void Output::discard(bool on) {
    // Drained under the old setting: earlier output is still shown when discarding starts, and
    // dropped output stays dropped when it ends.
    drain();
    discard_ = on;
}

void reportOnStandardError(const msg::Template<1>& message, int error) {
    // One writev, no allocation: this also runs when memory is short. A
    // partial or failed write is left as it is; there is nowhere else to say it.
    std::string_view head = message.piece(0);
    std::string_view tail = message.piece(1);
    const char* reason = std::strerror(error);
    char feed = '\n';
    struct iovec parts[] = {
        {const_cast<char*>(head.data()), head.size()},
        {const_cast<char*>(reason), std::strlen(reason)},
        {const_cast<char*>(tail.data()), tail.size()},
        {&feed, 1},
    };
    while (::writev(STDERR_FILENO, parts, 4) < 0 && errno == EINTR) {
    }
}
