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
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

class JsonText {
  public:
    // Writes into `out`, which is emptied first.
    explicit JsonText(std::string& out) : out_(out) { out_.clear(); }

    // '{' or '[' to open, '}' or ']' to close.
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_ = true;
    }
    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }
    // The key of the next value, in an object.
    void key(std::string_view name) {
        value(name);
        out_ += ':';
        afterKey_ = true;
    }

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool on) { literal(on ? "true" : "false"); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) void value(T number) {
        separate();
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
        (void)ec;
        out_.append(digits, end);
    }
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
        separate();
        out_ += text;
    }
    // The comma before a value, unless it opens its container or follows its key.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }

    std::string& out_;
    bool first_ = true;
    bool afterKey_ = false;
};
