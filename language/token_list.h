// The tokens of one command line, as handed from the dispatcher to the
// handlers and the evaluators, and the rule that splits a line into them.
//
// A token is a run of bytes without white space; one that begins with a
// double quote may run through a later quote (tokenEnd, engine/command_text.h,
// has the rule): "Turkey Sandwich" is one token.
//
// A TokenList is a cheap value: a window onto the line being processed (the
// shell keeps the line alive until it is done). It holds no array of
// tokens: each token is found in the line when the list moves onto it, so a
// line costs no memory beyond its own bytes however many tokens it has.
// Copying a list copies the window, and removing its first token narrows
// only this copy, so every callee works on its own list, as if it held its
// own copy of the strings, without copying any text.
//
// `front`, `empty`, `pop` and `rest` take constant time (plus the length of
// the next token); `at(i)` and `hasAtLeast(n)` walk i or n tokens; `back`
// reads the line from its end (the length of the last token) unless that
// token holds a double quote, when it walks the list; `size`, `takeUntil`
// and `strings` walk the whole list.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_text.h"

class TokenIterator;

class TokenList {
  public:
    TokenList() = default;
    // Every token of `line`; the list refers to the line's bytes.
    explicit TokenList(std::string_view line);

    bool empty() const { return first_ == limit_; }
    // The number of tokens (walks the list).
    std::size_t size() const;
    // True when the list holds at least `n` tokens (walks at most n).
    bool hasAtLeast(std::size_t n) const;
    // The current token, or the empty text when none is left, so that a test
    // such as `front() == ")"` is false at the end of the list.
    std::string_view front() const {
        return std::string_view(first_, static_cast<std::size_t>(firstEnd_ - first_));
    }
    // The last token, or the empty text.
    std::string_view back() const {
        // A line that ends with a blank and one more byte (" ;", as every
        // statement does) ends with that byte as its last token: a quoted
        // token from further back could reach past the blank only through
        // a quote after it.
        if (limit_ - first_ >= 2 && !isWhiteSpace(limit_[-1]) && limit_[-1] != '"' &&
            isWhiteSpace(limit_[-2])) {
            return std::string_view(limit_ - 1, 1);
        }
        return lastToken();
    }
    // Token `i` counted from the current one; the empty text past the end.
    std::string_view at(std::size_t i) const;
    // Removes the current token; does nothing on an empty list.
    void pop() {
        if (!empty()) {
            settle(firstEnd_);
        }
    }
    // The list without its first token.
    TokenList rest() const {
        TokenList r = *this;
        r.pop();
        return r;
    }
    // Takes the tokens up to the first `closing` token and removes them and
    // the `closing` token from this list. False (list unchanged) when the
    // list ends before a `closing` token.
    bool takeUntil(std::string_view closing, TokenList& taken);
    std::vector<std::string> strings() const;

    // Iteration over the tokens, front to back.
    TokenIterator begin() const;
    std::default_sentinel_t end() const { return {}; }

  private:
    // The tokens that begin in [first, limit) of a line ending at lineEnd;
    // `first` is at a token or at white space before one (or at limit).
    TokenList(const char* first, const char* limit, const char* lineEnd);
    // back() when the line does not end with a blank and one byte.
    std::string_view lastToken() const;
    // Moves onto the token at or after `from`, or to the end of the list.
    // Inline, like pop: a handler walks its line token by token, and the
    // list then stays in registers.
    void settle(const char* from) {
        const char* p = from;
        while (p != limit_ && isWhiteSpace(*p)) {
            ++p;
        }
        first_ = p;
        if (p == limit_) {
            firstEnd_ = p;
            return;
        }
        // Read against the whole line, as when the line was first split (a
        // quote may close far on): a window ends where a token begins, so no
        // token of it runs past its limit.
        firstEnd_ = p + tokenEnd(std::string_view(p, static_cast<std::size_t>(lineEnd_ - p)), 0);
    }

    const char* first_ = nullptr;     // start of the current token, or limit_
    const char* firstEnd_ = nullptr;  // one past its last byte
    const char* limit_ = nullptr;     // no token of this list begins at or after it
    const char* lineEnd_ = nullptr;   // the end of the line (a quote may run up to it)
};

// Walks a token list front to back; equal to std::default_sentinel at its end.
class TokenIterator {
  public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    TokenIterator() = default;
    explicit TokenIterator(TokenList remaining) : remaining_(remaining) {}
    std::string_view operator*() const { return remaining_.front(); }
    TokenIterator& operator++() {
        remaining_.pop();
        return *this;
    }
    TokenIterator operator++(int) {
        TokenIterator before = *this;
        remaining_.pop();
        return before;
    }
    friend bool operator==(const TokenIterator& i, std::default_sentinel_t) {
        return i.remaining_.empty();
    }

  private:
    TokenList remaining_;
};

inline TokenIterator TokenList::begin() const {
    return TokenIterator(*this);
}
