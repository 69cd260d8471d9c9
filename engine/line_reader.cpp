// Buffered line reading; see line_reader.h.
#include "engine/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

bool LineReader::hasBufferedLine() const {
    return std::memchr(buffer_.data() + begin_ + scanned_, '\n', end_ - begin_ - scanned_) !=
           nullptr;
}

LineReader::Status LineReader::next(std::string_view& line) {
    for (;;) {
        if (skipping_) {
            // The rest of a line that could not be held is read and dropped.
            const void* feed = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
            if (feed != nullptr) {
                begin_ =
                    static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data()) + 1;
                skipping_ = false;
            } else {
                begin_ = end_ = 0;
                if (eof_) {
                    skipping_ = false;
                    return Status::End;
                }
            }
            scanned_ = 0;
        }
        const char* from = buffer_.data() + begin_ + scanned_;
        const void* feed = std::memchr(from, '\n', end_ - begin_ - scanned_);
        if (feed != nullptr) {
            std::size_t at =
                static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data());
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = at + 1;
            scanned_ = 0;
            return Status::Line;
        }
        scanned_ = end_ - begin_;
        if (eof_) {
            if (begin_ == end_) {
                return Status::End;
            }
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            scanned_ = 0;
            return Status::Line;
        }
        Status status = Status::Line;
        if (!fill(status)) {
            return status;
        }
    }
}

bool LineReader::fill(Status& status) {
    // Make room: move the partial line to the front, grow when it fills the buffer.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        try {
            buffer_.resize(buffer_.size() * 2);
        } catch (const std::bad_alloc&) {
            // Too long to hold: give its memory back and drop the line.
            begin_ = end_ = scanned_ = 0;
            skipping_ = true;
            std::vector<char>(kInitialSize).swap(buffer_);
            throw;
        }
    }
    for (;;) {
        ssize_t n = system_.read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return true;
        }
        if (errno == EINTR) {
            status = Status::Interrupted;
            return false;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = errno;
            status = Status::Error;
            return false;
        }
        // No input yet on a non-blocking descriptor: wait until there is some
        // (or the other end closes, which the next read reports as the end).
        struct pollfd wanted {
            fd_, POLLIN, 0
        };
        if (system_.poll(&wanted, 1, -1) < 0) {
            if (errno == EINTR) {
                status = Status::Interrupted;
                return false;
            }
            error_ = errno;
            status = Status::Error;
            return false;
        }
    }
}
