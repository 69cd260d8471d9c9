// The tokens of one command line, as handed from the tokenizer to the
// dispatcher, the handlers and the evaluators.
//
// A TokenList is a cheap value: a window onto tokens owned by the line being
// processed (the shell keeps them alive until the line is done). Copying a
// list copies the window, and removing its first token narrows only this
// copy, so every callee works on its own list, as if it held its own copy of
// the strings, without copying any text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TokenList {
  public:
    TokenList() = default;
    explicit TokenList(const std::vector<std::string_view>& tokens)
        : first_(tokens.data()), last_(tokens.data() + tokens.size()) {}
    TokenList(const std::string_view* first, const std::string_view* last)
        : first_(first), last_(last) {}

    bool empty() const { return first_ == last_; }
    std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }
    // The current token, or the empty text when none is left, so that a test
    // such as `front() == ")"` is false at the end of the list.
    std::string_view front() const { return empty() ? std::string_view() : *first_; }
    std::string_view back() const { return empty() ? std::string_view() : *(last_ - 1); }
    // Token `i` counted from the current one; the empty text past the end.
    std::string_view at(std::size_t i) const { return i < size() ? first_[i] : std::string_view(); }
    // Removes the current token; does nothing on an empty list.
    void pop() {
        if (first_ != last_) {
            ++first_;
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
    bool takeUntil(std::string_view closing, TokenList& taken) {
        for (const std::string_view* p = first_; p != last_; ++p) {
            if (*p == closing) {
                taken = TokenList(first_, p);
                first_ = p + 1;
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> strings() const { return std::vector<std::string>(first_, last_); }
    const std::string_view* begin() const { return first_; }
    const std::string_view* end() const { return last_; }

  private:
    const std::string_view* first_ = nullptr;
    const std::string_view* last_ = nullptr;
};
