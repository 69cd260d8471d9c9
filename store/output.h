// The one writer for everything the program prints.
//
// All console output goes through `out()`. It buffers bytes and hands them to
// standard output in large writes. Callers that are about to wait for input
// (the read loop) or to end the process call `flush()`, so what a terminal or a
// pipe receives is byte for byte what it would receive if every message were
// flushed at once. Tests and the fuzzer can capture output in memory instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "store/message_template.h"
#include "store/short_bytes.h"

// Told of each message that says something failed while its statement goes
// on (a name that names nothing, operands that do not fit, a syntax error
// that ends a command early, a script that could not be read), so that a
// caller learns it from a value instead of from the printed text. The parts
// are views valid only during the call; the listener must not print.
class ReportListener {
  public:
    virtual void reported(std::span<const std::string_view> parts) = 0;

  protected:
    ReportListener() = default;
    ~ReportListener() = default;
    ReportListener(const ReportListener&) = default;
    ReportListener& operator=(const ReportListener&) = default;
};

class Output {
  public:
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view text) {
        std::size_t n = text.size();
        if (n > kCapacity - used_) {
            writeSlow(text);
            return;
        }
        copyBytes(buffer_ + used_, text.data(), n);
        used_ += n;
    }
    void put(char c) {
        if (used_ == kCapacity) {
            drain();
        }
        buffer_[used_++] = c;
    }
    // Room for `n` (at most kCapacity) bytes, written in place: the caller
    // writes up to n bytes from the pointer returned, then hands the end of
    // what it wrote to `commit`, with no other output in between. For a
    // message of a few parts, which are then written without the buffer's
    // state being read again after every byte.
    static constexpr std::size_t kCapacity = 1 << 16;
    char* claim(std::size_t n) {
        if (n > kCapacity - used_) {
            drain();
        }
        return buffer_ + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    void writeInt(std::int64_t value) {
        // A digit alone (the counts of an insertion trace) without a call.
        if (value >= 0 && value < 10) {
            put(static_cast<char>('0' + value));
            return;
        }
        writeNumber(value);
    }
    void line(std::string_view text) {
        std::size_t n = text.size();
        if (n <= kShortCopy && n < kCapacity - used_) {
            // A short line with its line break, with one test for room.
            copyShortBytes(buffer_ + used_, text.data(), n);
            buffer_[used_ + n] = '\n';
            used_ += n + 1;
            return;
        }
        write(text);
        put('\n');
    }
    // `count` lines, the texts next() returns, each with a line break: the
    // loop of printing a column, written here so that the place it writes
    // to stays in registers instead of being read again after every byte
    // stored (which may be any byte, for all a compiler knows).
    template <typename Next>
    void lines(std::size_t count, Next&& next) {
        char* buffer = buffer_;
        std::size_t used = used_;
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view text = next();
            std::size_t n = text.size();
            if (n <= kShortCopy && n < kCapacity - used) {
                copyShortBytes(buffer + used, text.data(), n);
                buffer[used + n] = '\n';
                used += n + 1;
            } else {
                used_ = used;
                line(text);
                buffer = buffer_;
                used = used_;
            }
        }
        used_ = used;
    }
    // A message with its holes filled (store/message_template.h), without
    // and with a line break. Allocates nothing.
    template <std::size_t Holes, typename... Values>
    requires(sizeof...(Values) == Holes) void writeOf(const msg::Template<Holes>& message,
                                                      const Values&... values) {
        const msg::Value filled[] = {msg::Value(values)...};
        msg::forEachPart(message, filled, [this](std::string_view part) { write(part); });
    }
    template <std::size_t Holes, typename... Values>
    requires(sizeof...(Values) == Holes) void lineOf(const msg::Template<Holes>& message,
                                                     const Values&... values) {
        writeOf(message, values...);
        put('\n');
    }

    // A failure reported while the statement goes on: printed like `write`
    // (no line break), `line` or `lineOf`, and told to the report listener.
    void report(std::string_view text) {
        write(text);
        tell(std::span<const std::string_view>(&text, 1));
    }
    void reportLine(std::string_view text) {
        line(text);
        tell(std::span<const std::string_view>(&text, 1));
    }
    template <std::size_t Holes, typename... Values>
    requires(sizeof...(Values) == Holes) void reportLineOf(const msg::Template<Holes>& message,
                                                           const Values&... values) {
        const msg::Value filled[] = {msg::Value(values)...};
        std::string_view parts[2 * Holes + 1];
        std::size_t count = 0;
        msg::forEachPart(message, filled, [&](std::string_view part) {
            write(part);
            parts[count++] = part;
        });
        put('\n');
        tell(parts);
    }
    // The listener told of reports (nullptr: none); returns the one before.
    ReportListener* setReportListener(ReportListener* listener) {
        ReportListener* previous = reportListener_;
        reportListener_ = listener;
        return previous;
    }

    // Hands every buffered byte on: to standard output, or to the capture.
    void flush() { drain(); }

    // Whether what was last shown ends with a line break (also when nothing
    // was shown yet); output that is discarded does not count. A terminal
    // session asks before its prompt, so that no message runs into it.
    bool endsLine() const {
        return used_ > 0 && !discard_ ? buffer_[used_ - 1] == '\n' : lastShown_ == '\n';
    }
    // The screen's cursor is at the start of a line now, whatever was shown
    // last: a person pressed Enter after a prompt. Flushes.
    void startsLine() {
        drain();
        lastShown_ = '\n';
    }

    // Capture mode: output is appended to `sink` instead of standard output
    // (nullptr: back to standard output). Used by tests and the fuzzer. With
    // `keepLast`, `sink` holds only about the last `keepLast` bytes written
    // (a quiet replay that needs only a line's last messages).
    void captureInto(std::string* sink, std::size_t keepLast = SIZE_MAX);
    // Discard mode: output is dropped, captured or not (benchmarks, quiet
    // replays).
    void discard(bool on);

    // Standard output that cannot take bytes yet (non-blocking, a slow
    // reader) is waited on. Once a write to standard output has failed
    // (closed stream, broken pipe, full disk), further output is dropped and
    // the broken handler below runs; a failure other than a broken pipe is
    // first reported on standard error. markBroken treats standard output as
    // failed from the start (it was closed), quietly.
    void markBroken() { broken_ = true; }
    // Called once when a write to standard output first fails (nullptr: none).
    // It may throw to end the run.
    void setBrokenHandler(void (*handler)()) { onBroken_ = handler; }
    // The errno value of the write that failed (0: none has). A program
    // that reports the failure in words of its own turns the report above off.
    int failure() const { return failure_; }
    void reportFailures(bool on) { reportFailures_ = on; }

  private:
    void writeSlow(std::string_view text);
    void writeNumber(std::int64_t value);
    void drain();
    void writeOut();
    void tell(std::span<const std::string_view> parts) {
        if (reportListener_ != nullptr) {
            reportListener_->reported(parts);
        }
    }

    char* buffer_;
    std::size_t used_ = 0;
    std::string* capture_ = nullptr;
    std::size_t captureKeep_ = SIZE_MAX;
    bool discard_ = false;
    bool broken_ = false;
    bool reportFailures_ = true;
    int failure_ = 0;
    char lastShown_ = '\n';  // the last byte handed on, or a line break
    void (*onBroken_)() = nullptr;
    ReportListener* reportListener_ = nullptr;
};

// The process-wide writer (inline: a statement asks for it many times).
inline Output& out() {
    static Output writer;
    return writer;
}

// Writes `message` with the system's text for `error` (an errno value) in
// its hole, and a line break, to standard error at once, without
// allocating. For failures of the standard streams, which standard output
// cannot carry.
void reportOnStandardError(const msg::Template<1>& message, int error);
