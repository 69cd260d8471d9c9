// Messages that name a value, each written once and whole, and the one way
// they are filled.
//
// A template is the message's text with "{}" where each value goes, in
// order: "Failure to open: could not read {}." `msg::Template<N>` holds one
// with N holes. The holes are found when the program is compiled: a text
// with another number of them does not compile, nor does a fill with another
// number of values, and filling one costs no more than writing its pieces.
// No message holds a brace of its own.
//
// A value is a text (anything a std::string_view is made from) or an
// integer, written in decimal as std::to_string writes it. `fill` makes the
// message, `appendFilled` adds it to a text, and the output writer writes it
// without allocating (Output::writeOf, lineOf, reportLineOf in
// store/output.h), so that what is printed is byte for byte the template
// with its holes filled.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace msg {

namespace detail {
// Not constexpr: reaching it while a template is compiled stops the build.
inline void holesDoNotMatchTheTemplate() {}
}  // namespace detail

template <std::size_t Holes>
class Template {
    static_assert(Holes > 0, "a message without a hole is a std::string_view");

  public:
    // From the template's text, as `inline constexpr Template<1> kName = "...{}...";`.
    consteval Template(const char* text) : text_(text) {
        std::size_t found = 0;
        std::size_t start = 0;
        for (std::size_t at = 0; at + 1 < text_.size(); ++at) {
            if (text_[at] == '{' && text_[at + 1] == '}') {
                if (found == Holes) {
                    detail::holesDoNotMatchTheTemplate();
                }
                pieces_[found++] = text_.substr(start, at - start);
                start = at + 2;
                ++at;
            }
        }
        if (found != Holes) {
            detail::holesDoNotMatchTheTemplate();
        }
        pieces_[Holes] = text_.substr(start);
    }

    // The whole template, its holes written "{}".
    constexpr std::string_view text() const { return text_; }
    // The text before hole `i`; piece(Holes) is the text after the last.
    constexpr std::string_view piece(std::size_t i) const { return pieces_[i]; }

  private:
    std::string_view text_;
    std::array<std::string_view, Holes + 1> pieces_{};
};

// One value for a hole: a text, or an integer kept as its decimal digits
// (so that no caller needs to make a string of it).
class Value {
  public:
    Value(std::string_view text) : text_(text) {}
    Value(const std::string& text) : text_(text) {}
    Value(const char* text) : text_(text) {}
    template <std::integral Integer>
    requires(!std::same_as<Integer, char> && !std::same_as<Integer, bool>) Value(Integer number) {
        std::to_chars_result end =
            std::to_chars(digits_.data(), digits_.data() + digits_.size(), number);
        length_ = static_cast<std::size_t>(end.ptr - digits_.data());
    }

    std::string_view text() const {
        return length_ == 0 ? text_ : std::string_view(digits_.data(), length_);
    }

  private:
    std::string_view text_;
    std::array<char, 24> digits_{};
    std::size_t length_ = 0;  // of the digits; 0 for a text
};

// Calls `write` with each piece of `message` and each value, in order.
template <std::size_t Holes, typename Write>
void forEachPart(const Template<Holes>& message, const Value* values, Write&& write) {
    for (std::size_t i = 0; i < Holes; ++i) {
        write(message.piece(i));
        write(values[i].text());
    }
    write(message.piece(Holes));
}

template <std::size_t Holes, typename... Values>
requires(sizeof...(Values) == Holes) void appendFilled(std::string& text,
                                                       const Template<Holes>& message,
                                                       const Values&... values) {
    const Value filled[] = {Value(values)...};
    forEachPart(message, filled, [&text](std::string_view part) { text += part; });
}

template <std::size_t Holes, typename... Values>
requires(sizeof...(Values) == Holes) std::string
    fill(const Template<Holes>& message, const Values&... values) {
    std::string text;
    appendFilled(text, message, values...);
    return text;
}

}  // namespace msg
