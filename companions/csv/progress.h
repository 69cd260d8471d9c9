// Progress of a long reading, shown on standard error when it is a terminal:
// after about a second, one line rewritten in place with the rows read and,
// when the size is known, the share of the file. Nothing at all when standard
// error is not a terminal or the work ends within the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

class Progress {
  public:
    // `totalBytes` 0: unknown.
    Progress(std::string_view label, std::uint64_t totalBytes);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Cheap enough to call per row: looks at the clock every few thousand calls.
    void update(std::uint64_t rows, std::uint64_t bytes) {
        if (enabled_ && (++calls_ & 0xFFF) == 0) {
            show(rows, bytes);
        }
    }
    // Takes the progress line off the screen.
    void clear();

  private:
    void show(std::uint64_t rows, std::uint64_t bytes);

    std::string_view label_;
    std::uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    std::uint64_t calls_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};
