// Messages on standard error; see report.h.
#include "companions/csv/report.h"

#include <cstdio>
#include <string>

#include "companions/csv/messages.h"

namespace {

// Where report() appends its lines while set. The string belongs to the caller and must outlive
// the capture, which ends when captureReports gets nullptr.
std::string* captured = nullptr;

}  // namespace

void captureReports(std::string* sink) {
    captured = sink;
}

std::string reportLine(std::string_view where, std::string_view text) {
    std::string line =
        where.empty() ? msg::fill(msg::kCsvMessage, text) : msg::fill(msg::kCsvReport, where, text);
    line += '\n';
    return line;
}

void report(std::string_view where, std::string_view text) {
    std::string line = reportLine(where, text);
    if (captured != nullptr) {
        *captured += line;
        return;
    }
    // Written by length, so a NUL byte inside the text does not cut the line short.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
