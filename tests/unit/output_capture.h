// Test fixture helper: captures everything the program prints.
#pragma once

#include <string>

#include "store/output.h"

class CapturedOutput {
  public:
    CapturedOutput() { out().captureInto(&text_); }
    ~CapturedOutput() { out().captureInto(nullptr); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    // What was printed since the last call.
    std::string take() {
        out().flush();
        std::string taken;
        taken.swap(text_);
        return taken;
    }

  private:
    std::string text_;
};
