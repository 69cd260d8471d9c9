// The companion's messages to a person: one line on standard error,
// "dbms-csv: " first. Standard output carries only the result.
#pragma once

#include <string_view>

// "dbms-csv: " where ": " text, and a line break; `where` empty: no place.
void report(std::string_view where, std::string_view text);
