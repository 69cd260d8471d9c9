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

// A file written all or nothing, a piece at a time: the bytes go to a
// temporary file beside `path`, and `commit` flushes it to the device and
// renames it over `path`. Until then `path` is untouched; destroyed without a
// successful commit, the temporary file is removed. Writes are buffered, so
// the memory used does not grow with the file.
class PendingFile {
  public:
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False once any step has failed (the temporary file could not be made,
    // a write failed); later writes are dropped and `commit` fails.
    bool good() const { return ok_; }
    void write(std::string_view bytes);
    void put(char c) { write(std::string_view(&c, 1)); }
    // True when the whole file now stands under `path`.
    bool commit();

  private:
    void drain();

    std::string path_;
    std::string temporary_;  // empty when no temporary file stands (none made, or committed)
    std::string chunk_;
    int fd_ = -1;
    bool ok_ = false;
};

// Writes each line followed by a line feed to `path`. False when the file
// could not be written completely; the previous file, if any, is untouched.
bool publish(const std::string& path, const std::vector<std::string_view>& lines);

// Writes all of `bytes` to `fd`, going on after short writes and signals.
// False when the file would take no more.
bool writeAll(int fd, std::string_view bytes);

// The system call used for writing script bytes. Tests replace it to inject
// failures (a full disk, a write that fails part-way); nullptr restores it.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void setWriteFunction(WriteFunction write);

}  // namespace scriptfile
