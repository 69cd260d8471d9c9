// Reads text lines from a file descriptor: standard input for the read loop,
// a script file for OPEN.
//
// A line is everything up to the next line feed, which is dropped; a last line
// without a line feed still counts. Any byte, NUL included, is part of a line,
// and a line may be as long as memory allows. Reads are large and buffered.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class LineReader {
  public:
    enum class Status { Line, End, Error, Interrupted };

    explicit LineReader(int fd) : fd_(fd), buffer_(kInitialSize) {}

    // Reads the next line into `line`, a view valid until the next call.
    // `Interrupted`: a signal arrived while waiting (the read may be retried).
    // A line too long to hold throws std::bad_alloc; the next call goes on
    // after that line's end, so the line is dropped whole.
    Status next(std::string_view& line);
    // True when a line is waiting in the buffer, so `next` will not block.
    bool hasBufferedLine() const;
    // Forgets buffered input (a line being typed when Ctrl-C arrived).
    void discardBuffered() { begin_ = end_ = 0; }

  private:
    static constexpr std::size_t kInitialSize = std::size_t{1} << 16;
    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;    // first unread byte
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
    bool eof_ = false;
    bool skipping_ = false;  // dropping the rest of a line that could not be held
};
