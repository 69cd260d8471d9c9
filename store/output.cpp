// Buffered console writer; see output.h.
#include "store/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

Output::Output() : buffer_(new char[kCapacity]) {}

Output::~Output() {
    drain();
    delete[] buffer_;
}

void Output::writeInt(std::int64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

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
    if (capture_ != nullptr) {
        capture_->append(buffer_, used_);
        if (capture_->size() > captureKeep_) {
            capture_->erase(0, capture_->size() - captureKeep_);
        }
    } else if (!discard_ && !broken_) {
        const char* p = buffer_;
        std::size_t left = used_;
        while (left > 0) {
            ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                broken_ = true;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    used_ = 0;
    if (broken_ && onBroken_ != nullptr) {
        void (*handler)() = onBroken_;
        onBroken_ = nullptr;
        handler();
    }
}

void Output::captureInto(std::string* sink, std::size_t keepLast) {
    drain();
    capture_ = sink;
    captureKeep_ = keepLast;
}

void Output::discard(bool on) {
    drain();
    discard_ = on;
}

Output& out() {
    static Output writer;
    return writer;
}
