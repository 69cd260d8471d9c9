// Progress line on a terminal; see progress.h.
#include "companions/csv/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Draws and erases one status line on standard error. The inline update thins out the calls to
// show, which stays silent for the first second and then draws at most every 200 ms. clear erases
// the line if one was drawn, and the destructor calls it too.
constexpr auto kQuiet = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(200);

}  // namespace

// label_ is only a view, so the caller's text must outlive this object.
Progress::Progress(std::string_view label, std::uint64_t totalBytes)
    : label_(label),
      total_(totalBytes),
      enabled_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() {
    clear();
}

void Progress::show(std::uint64_t rows, std::uint64_t bytes) {
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < kQuiet || now - last_ < kEvery) {
        return;
    }
    last_ = now;
    // An unknown size is 0 and must not reach the division below.
    if (total_ > 0) {
        std::fprintf(stderr, "\r%.*s: %llu rows, %llu%%", static_cast<int>(label_.size()),
                     label_.data(), static_cast<unsigned long long>(rows),
                     static_cast<unsigned long long>(bytes * 100 / total_));
    } else {
        std::fprintf(stderr, "\r%.*s: %llu rows", static_cast<int>(label_.size()), label_.data(),
                     static_cast<unsigned long long>(rows));
    }
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}
