// Reads text lines from a file descriptor: standard input for the read loop,
// a script file for OPEN.
//
// A line is everything up to the next line feed, which is dropped; a last line
// without a line feed still counts. Any byte, NUL included, is part of a line,
// and a line may be as long as memory allows. Reads are large and buffered.
//
// A descriptor that has no input yet (non-blocking, EAGAIN) is waited on until
// it has; only a read that returns nothing is the end of input. A signal that
// interrupts the wait is reported, and the reader stays usable afterwards,
// with or without `discardBuffered`.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>
#include <vector>

class LineReader {
  public:
    enum class Status { Line, End, Error, Interrupted };

    // The system calls the reader makes. Tests and the fuzzer replace them
    // to script interrupts, waits and ends of input.
    struct System {
        ssize_t (*read)(int fd, void* data, std::size_t size);
        int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
    };
    static constexpr System kSystem{&::read, &::poll};

    explicit LineReader(int fd, System system = kSystem)
        : fd_(fd), system_(system), buffer_(kInitialSize) {}

    // Reads the next line into `line`, a view valid until the next call.
    // `Interrupted`: a signal arrived while waiting (the read may be retried).
    // A line too long to hold throws std::bad_alloc; the next call goes on
    // after that line's end, so the line is dropped whole.
    // `Error`: the descriptor cannot be read; `error()` tells why.
    Status next(std::string_view& line);
    // True when a line is waiting in the buffer, so `next` will not block.
    bool hasBufferedLine() const;
    // Forgets buffered input (a line being typed when Ctrl-C arrived).
    // The rest of a line too long to hold goes with it: what follows is new.
    void discardBuffered() {
        begin_ = end_ = scanned_ = 0;
        skipping_ = false;
    }
    // The errno of the read that ended in `Error`.
    int error() const { return error_; }

  private:
    static constexpr std::size_t kInitialSize = std::size_t{1} << 16;
    // Reads more input after end_; false with `status` set when none came.
    bool fill(Status& status);

    int fd_;
    System system_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;    // first unread byte
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
    bool eof_ = false;
    bool skipping_ = false;  // dropping the rest of a line that could not be held
    int error_ = 0;
};
