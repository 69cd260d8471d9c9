// Token lists; see token_list.h.
#include "language/token_list.h"

TokenList::TokenList(std::string_view line)
    : TokenList(line.data(), line.data() + line.size(), line.data() + line.size()) {}

TokenList::TokenList(const char* first, const char* limit, const char* lineEnd)
    : limit_(limit), lineEnd_(lineEnd) {
    settle(first);
}

std::size_t TokenList::size() const {
    std::size_t count = 0;
    for (TokenList t = *this; !t.empty(); t.pop()) {
        ++count;
    }
    return count;
}

bool TokenList::hasAtLeast(std::size_t n) const {
    TokenList t = *this;
    for (std::size_t i = 0; i < n; ++i, t.pop()) {
        if (t.empty()) {
            return false;
        }
    }
    return true;
}

std::string_view TokenList::lastToken() const {
    if (first_ != limit_) {
        // The last token ends at the last byte that is not white space. When
        // the run of such bytes before it holds no double quote, that run is
        // the last token: a quoted token from further back could only reach
        // into it through a quote inside it. Only a quote there needs the walk.
        const char* end = limit_;
        while (end != first_ && isWhiteSpace(end[-1])) {
            --end;
        }
        const char* start = end;
        while (start != first_ && !isWhiteSpace(start[-1]) && start[-1] != '"') {
            --start;
        }
        if (start == first_ || isWhiteSpace(start[-1])) {
            return std::string_view(start, static_cast<std::size_t>(end - start));
        }
    }
    std::string_view last;
    for (TokenList t = *this; !t.empty(); t.pop()) {
        last = t.front();
    }
    return last;
}

std::string_view TokenList::at(std::size_t i) const {
    TokenList t = *this;
    for (std::size_t k = 0; k < i && !t.empty(); ++k) {
        t.pop();
    }
    return t.front();
}

bool TokenList::takeUntil(std::string_view closing, TokenList& taken) {
    for (TokenList t = *this; !t.empty(); t.pop()) {
        if (t.front() == closing) {
            taken = TokenList(first_, t.first_, lineEnd_);
            *this = t.rest();
            return true;
        }
    }
    return false;
}

std::vector<std::string> TokenList::strings() const {
    std::vector<std::string> all;
    for (std::string_view token : *this) {
        all.emplace_back(token);
    }
    return all;
}
