// How the course algebra refuses a statement: its message, then the
// statement with a caret under the token that the message is about.
//
//   Failure to evaluate: no relation is named studnet.
//     x <- studnet join enrolled ;
//          ^
//
// The statement then ends without effect (statement_error.h's refuse): in a
// terminal session and in a piped run alike the session goes on, and nothing
// is stored. The message is what the line runner reports as the line's end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace course {

// The statement an error is shown in: the line as the command log holds it,
// of which the tokens read are views.
class Statement {
  public:
    explicit Statement(std::string_view line) : line_(line) {}
    std::string_view line() const { return line_; }
    // Prints `message` and a line break, the line, and a caret under
    // `token` (at the line's end when the token is not in it, as for the
    // empty token after the last); then refuses the statement.
    [[noreturn]] void refuseAt(std::string_view token, const std::string& message) const;

  private:
    std::string_view line_;
};

// The blanks (and tabs) that put a caret under byte `column` of `line`
// when both are printed after the same indent: one column a character.
std::string caretIndent(std::string_view line, std::size_t column);

}  // namespace course
