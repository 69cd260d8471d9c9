// Where the companion's result goes: standard output (through the program's
// one buffered writer), or a file written all or nothing (the way SAVE writes
// a script: a temporary file renamed over the target once it is complete).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/script_file.h"

class Destination {
  public:
    // `path` empty: standard output.
    explicit Destination(const std::string& path);

    void write(std::string_view bytes);
    void put(char c);
    // Completes the result: flushes standard output, or renames the finished
    // file into place. False when any of it could not be written; a file
    // target is then left as it was.
    bool finish();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<scriptfile::PendingFile> file_;
};
