// Small helpers for the files the terminal layer keeps (the lasting history,
// the recovery file) and for its notes on standard error.
#pragma once

#include <string_view>

// Writes all of `text` to `fd`, retrying short and interrupted writes. False
// when a write fails; how much was written is then unknown.
bool writeWhole(int fd, std::string_view text);

// Writes `text` and a line break to standard error, unbuffered. Notes about
// the terminal layer's own files go there, never into the statement output.
void noteOnStandardError(std::string_view text);
