// The companion's messages to a person: one line on standard error,
// "dbms-csv: " first. Standard output carries only the result.
#pragma once

#include <string>
#include <string_view>

// "dbms-csv: " where ": " text, and a line break; `where` empty: no place.
void report(std::string_view where, std::string_view text);
// The same line, as a text.
std::string reportLine(std::string_view where, std::string_view text);

// From now on the lines go to the end of `sink` instead (nullptr: back to
// standard error): for a program that drives the companion in-process and
// reads what it says, as the fuzzer of imports does.
void captureReports(std::string* sink);
