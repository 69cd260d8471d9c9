// What the harnesses share (fuzz_lines.cpp, fuzz_csv_import.cpp,
// fuzz_explain.cpp, fuzz_completion.cpp, fuzz_state_files.cpp): a private
// scratch folder, emptied before each input, and the report of a broken
// property, which aborts so that libFuzzer keeps the input.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport {

// The scratch folder of this process (made on the first call, in TMPDIR or
// /tmp, removed at exit).
const std::filesystem::path& scratch();
// Empties the scratch folder.
void emptyScratch();
// Writes `bytes` to `path`.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// "property broken: WHAT" and the detail on standard error (or on the
// descriptor `reportTo` named), then abort.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});
// Where `fail` writes from now on: a harness that puts probes behind
// descriptors 1 and 2 keeps a copy of the original standard error for it.
void reportTo(int fd);

// Reads the input's bytes one at a time, then zeros.
class Bytes {
  public:
    Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    unsigned char next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view rest() const {
        return {reinterpret_cast<const char*>(data_) + at_, size_ - at_};
    }

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzzsupport
