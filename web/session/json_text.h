// JSON text written into a string: how the page's worker receives the small
// parts of an answer (an outcome, the relations, the rows of a table) in one
// text that it decodes and parses at once, instead of one crossing into
// JavaScript for every value.
//
// Values are written in order; a container is opened and closed around its
// members, and in an object every value follows its key. Text values are
// the engine's bytes as they are: the quote, the backslash and the control
// bytes are escaped, every other byte is copied, so what the JSON parser
// reads is what a UTF-8 decoder makes of the cell.
//
// The text is complete when the JsonText is destroyed (while it lives, the
// string's first `size()` bytes are what it wrote): it writes through a
// pointer over the string's bytes, growing it only when they run out, so
// that a value costs a few stores rather than a call of the string's own
// appends for every piece (in the WebAssembly build, calls into the C++
// library), and a string used again is not even filled anew. Its pieces are
// copied by copyBytes: most are a few bytes, which memcpy would copy with
// the WebAssembly build's bulk copy, a call out of the engine's code.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "store/short_bytes.h"

class JsonText {
  public:
    // Writes into `out`, whose text is replaced.
    explicit JsonText(std::string& out) : out_(out) {}
    ~JsonText() { out_.resize(size_); }
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    // The bytes written so far.
    std::size_t size() const { return size_; }

    // '{' or '[' to open, '}' or ']' to close.
    void open(char bracket) {
        char* at = separate(1);
        *at = bracket;
        ++size_;
        first_ = true;
    }
    void close(char bracket) {
        *room(1) = bracket;
        ++size_;
        first_ = false;
    }
    // The key of the next value, in an object: a plain word (the program's
    // own, such as "tuples"), which needs no escape and is written as it is.
    void key(std::string_view name) {
        char* at = separate(name.size() + 3);
        *at++ = '"';
        copyBytes(at, name.data(), name.size());
        at += name.size();
        *at++ = '"';
        *at = ':';
        size_ += name.size() + 3;
        afterKey_ = true;
    }

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool on) { literal(on ? "true" : "false"); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) void value(T number) {
        constexpr std::size_t kDigits = 24;
        char* at = separate(kDigits);
        size_ += static_cast<std::size_t>(std::to_chars(at, at + kDigits, number).ptr - at);
    }
    // A text value made of `head` and `number` in parentheses after it: a
    // sized type as SHOW prints it ("VARCHAR(20)").
    void valueWithNumber(std::string_view head, int number);
    void null() { literal("null"); }
    // A value that is JSON text already.
    void raw(std::string_view json) { literal(json); }

    template <typename T>
    void field(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

  private:
    void literal(std::string_view text) {
        char* at = separate(text.size());
        copyBytes(at, text.data(), text.size());
        size_ += text.size();
    }
    // Where `bytes` more may be written.
    char* room(std::size_t bytes) {
        if (out_.size() - size_ < bytes) {
            grow(bytes);
        }
        return out_.data() + size_;
    }
    void grow(std::size_t bytes);
    // Writes at `at` the opening quote and `text`, escaped, and returns where
    // they end; quotedRoom(text) bytes must be there (every byte escaped
    // takes at most six).
    static char* quoted(char* at, std::string_view text);
    static std::size_t quotedRoom(std::string_view text) { return text.size() * 6 + 1; }
    // The comma before a value, unless it opens its container or follows its
    // key; then room for `bytes` more.
    char* separate(std::size_t bytes) {
        char* at = room(bytes + 1);
        if (afterKey_) {
            afterKey_ = false;
        } else if (!first_) {
            *at++ = ',';
            ++size_;
        }
        first_ = false;
        return at;
    }

    std::string& out_;
    std::size_t size_ = 0;
    bool first_ = true;
    bool afterKey_ = false;
};
