// Writing a command script to disk, all or nothing.
//
// The text goes to a temporary file in the target's own folder, which is
// flushed to the device, closed and only then renamed over the target. If any
// step fails the temporary file is removed and the target is left exactly as
// it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scriptfile {

// Writes each line followed by a line feed to `path`. False when the file
// could not be written completely; the previous file, if any, is untouched.
bool publish(const std::string& path, const std::vector<std::string_view>& lines);

// The system call used for writing script bytes. Tests replace it to inject
// failures (a full disk, a write that fails part-way); nullptr restores it.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void setWriteFunction(WriteFunction write);

}  // namespace scriptfile
