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
// write is refused, as opening it for writing would be, and so is one that
// is not a regular file (a folder, a device, a FIFO: renaming over it would
// put a plain file in the place of /dev/null); otherwise the new file takes
// the old one's mode, and its owner and group where the process may give
// them. Temporary names are short, so any file name the system accepts can
// be written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scriptfile {

class TemporaryFile;
struct OldFile;

// A file written all or nothing, a piece at a time, the way `publish` writes
// a script (see above): the bytes go to a temporary file beside the target,
// and `commit` makes it last and renames it over the target. Until then the
// target is untouched; destroyed without a successful commit, the temporary
// file is removed. Writes are buffered, so memory does not grow with the file.
class PendingFile {
  public:
    // `throughLinks` false: a target that is a symbolic link is refused
    // instead of written through (for a file kept on another's behalf, whose
    // owner could plant a link to a file of the process's own).
    explicit PendingFile(const std::string& path, bool throughLinks = true);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False once any step has failed (the target may not be replaced, the
    // temporary file could not be made, a write failed); later writes are
    // dropped and `commit` fails.
    bool good() const { return ok_; }
    // Why the last failure happened: an errno value (0 when none is known).
    int error() const { return error_; }
    void write(std::string_view bytes);
    void put(char c) { write(std::string_view(&c, 1)); }
    // True when the whole file now stands under the target's name and was
    // made to last.
    bool commit();

  private:
    void drain();

    std::string target_;  // the path, its symbolic links followed
    std::string folder_;
    std::unique_ptr<OldFile> old_;  // what the new file takes over from the target
    std::unique_ptr<TemporaryFile> temporary_;
    std::string chunk_;
    bool ok_ = false;
    int error_ = 0;
};

// Writes each line followed by a line feed to `path`. False when the file
// could not be written completely (the previous file, if any, is untouched)
// or could not be made to last.
// May throw std::bad_alloc, after cleaning up like any other failure.
bool publish(const std::string& path, const std::vector<std::string_view>& lines);

// Writes all of `bytes` to `fd` through the function below, going on after
// short writes and signals: the one loop for every whole text the programs
// write to a descriptor (scripts, notes on standard error, the grader's
// reports to its parent). False when the file would take no more; how much
// was written is then unknown.
bool writeAll(int fd, std::string_view bytes);

// Reads `fd` to its end into `text`, going on after signals: the one loop
// for every whole file the programs read (a grader's key and submissions,
// the terminal's settings). Stops once `text` holds more than `most` bytes,
// so that a file that grows without end (a device) cannot take the memory
// there is; the caller tells that case by the size. False when a read
// fails, with `error` set to its errno value.
bool readAll(int fd, std::size_t most, std::string& text, int& error);

// Opens `path` for reading the way OPEN reads a script: a file that may be
// read, not a folder. Returns the descriptor, or -1 with `error` set to the
// errno value (EISDIR for a folder).
int openToRead(const std::string& path, int& error);

// The system call used for writing whole texts. Tests replace it to inject
// failures (a full disk, a write that fails part-way); nullptr restores it.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void setWriteFunction(WriteFunction write);

}  // namespace scriptfile
