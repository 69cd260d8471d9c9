// Tab on a line of a shell command (one whose first token begins with ".").
//
// The first word completes to the dot commands; after .mode its two layouts,
// after .traces and .notes on and off, after .help the words it has entries
// for. After .explain the rest is a statement and after .export an
// expression, completed as the language's completion would complete them
// (completion.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/completion.h"

Completion completeDotCommand(std::string_view line, std::size_t cursor, const DBEngine& engine,
                              const std::string& folder = ".");
