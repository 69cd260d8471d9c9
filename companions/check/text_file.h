// Reading a file a run of dbms-check is given (the key, a submission) whole:
// a regular file only, opened without waiting (a FIFO would hold the run up
// until something wrote to it), and no larger than a bound.
#pragma once

#include <cstddef>
#include <string>

enum class FileRead { Read, Unreadable, TooLarge };

// Reads `path` into `text`. Unreadable: `why` is the system's reason, or
// that the file is no regular file; TooLarge: it holds more than `most` bytes.
FileRead readTextFile(const std::string& path, std::size_t most, std::string& text,
                      std::string& why);
