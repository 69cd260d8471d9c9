// The command lines a script is made of, written the way they are typed and
// the way SAVE keeps them: every keyword, parenthesis and comma set apart by
// one blank, so the shell's tokenizer reads each piece as a token of its own.
// The words are the grammar's (store/grammar.h). dbms-csv writes its scripts
// with these, and dbms-check its counterexamples.
//
// Callers hand over only what the language can hold: names that are one
// token each, and text values without double quotes or line breaks (checked
// by `nameProblem` and `valueProblem`, whose texts are below).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/grammar.h"

// Why a name or a value cannot stand in a command line.
namespace msg {
inline constexpr std::string_view kNameEmpty = "the attribute name is empty";
inline constexpr std::string_view kNameBlank =
    "the attribute name is not one token: it holds white space";
inline constexpr std::string_view kNamePunctuation =
    "the attribute name is a lone ;, (, ) or , which the language reads as punctuation";
inline constexpr std::string_view kNameQuote =
    "the attribute name holds a double quote, which the language reads as a value";
inline constexpr std::string_view kNameNul = "the attribute name holds a NUL byte";
inline constexpr std::string_view kValueQuote =
    "the value holds a double quote, which a script cannot hold";
inline constexpr std::string_view kValueLineBreak =
    "the value holds a line break, which a script cannot hold";
inline constexpr std::string_view kValueNul =
    "the value holds a NUL byte, which a script cannot hold";
}  // namespace msg

struct ColumnSpec {
    std::string name;
    bool integer = false;    // INTEGER; otherwise sizedType(length)
    std::size_t length = 1;  // of a sized column
    std::string sizedType = std::string(grammar::kVarchar);
};

// CREATE TABLE table ( a INTEGER , b VARCHAR(5) ) [PRIMARY KEY ( k [, k2 ...] )] ;
std::string createTableLine(std::string_view table, const std::vector<ColumnSpec>& columns,
                            const std::vector<std::string>& keys);

// Appends INSERT INTO table VALUES FROM ( 1 , "x y" ) ; to `line`: values of
// INTEGER columns as they stand, the others in double quotes.
void appendInsertLine(std::string& line, std::string_view table,
                      const std::vector<ColumnSpec>& columns,
                      const std::vector<std::string_view>& values);

// Why `name` cannot stand as a relation or attribute name in a command line
// (a message text), or nothing when it can.
std::optional<std::string_view> nameProblem(std::string_view name);
// The length in bytes of the format character (Unicode's category Cf: the
// byte-order mark, zero-width spaces and joiners, direction marks) that
// `text` begins with in UTF-8, or 0.
std::size_t formatCharacterAt(std::string_view text);
// A name the language can hold, made of `name`: white space, double quotes
// and NUL bytes become "_" (a run of them one "_", none at either end);
// format characters, invisible, are dropped at either end and beside such a
// run, and kept between two other characters; a name that would be empty or
// a lone ;, (, ) or , is `fallback` instead. A name that `nameProblem`
// accepts and that neither begins nor ends with a format character comes
// back as it is.
std::string tidyName(std::string_view name, std::string_view fallback);
// Why `value` cannot be written as a value of INSERT INTO, or nothing.
std::optional<std::string_view> valueProblem(std::string_view value);

// True for a decimal integer that fits 32 bits: an optional sign and digits.
bool isInteger32(std::string_view text);
