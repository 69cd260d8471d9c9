// Writing a command script to disk, all or nothing.
//
// The text goes to a temporary file in the target's own folder, which is
// flushed to the device, closed and only then renamed over the target; the
// folder is flushed after the rename, so a script that was written survives
// a power loss. If any step up to the rename fails (or memory runs out) the
// temporary file is removed, its descriptor closed, and the target is left
// exactly as it was. A folder that fails to flush after the rename is
// reported as a failure too: the new script is in place but may not survive.
//
// A target that is a symbolic link is written through: the file it leads to
// is replaced and the link stays. An existing target the process may not
// write is refused, as opening it for writing would be; otherwise the new
// file takes the old one's mode, and its owner and group where the process
// may give them. Temporary names are short, so any file name the system
// accepts can be written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scriptfile {

// Writes each line followed by a line feed to `path`. False when the file
// could not be written completely (the previous file, if any, is untouched)
// or could not be made to last.
// May throw std::bad_alloc, after cleaning up like any other failure.
bool publish(const std::string& path, const std::vector<std::string_view>& lines);

// The system call used for writing script bytes. Tests replace it to inject
// failures (a full disk, a write that fails part-way); nullptr restores it.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void setWriteFunction(WriteFunction write);

}  // namespace scriptfile
