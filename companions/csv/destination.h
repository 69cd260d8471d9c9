// Where the companion's result goes: standard output (through the program's
// one buffered writer), a file written all or nothing (the way SAVE writes a
// script: a temporary file renamed over the target once it is complete), or,
// for a target that is no regular file but is made to be written (a
// character device such as /dev/null or a terminal, a FIFO), that target
// itself, in place: a file renamed over it would take the device's place.
//
// The target is checked when the destination is made, before any work: a
// folder, a block device or a socket is refused, and so is a target that is
// one of the files the work reads (the CSV file, the script), which writing
// would destroy.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script_file.h"

class Destination {
  public:
    // `path` empty: standard output. `reads`: the files that the result must
    // not replace.
    explicit Destination(const std::string& path, const std::vector<std::string>& reads = {});
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // Empty when the target may be written; otherwise the refusal, one line
    // for the person ("could not write FILE: reason").
    const std::string& problem() const { return problem_; }

    void write(std::string_view bytes);
    void put(char c) { write(std::string_view(&c, 1)); }
    // Completes the result: flushes standard output, or renames the finished
    // file into place. False when any of it could not be written; a file
    // target is then left as it was, and `problem` says why (it is empty for
    // standard output whose reader went away, which needs no words).
    bool finish();
    const std::string& path() const { return path_; }

  private:
    void failed(int error);

    std::string path_;
    std::string problem_;
    std::unique_ptr<scriptfile::PendingFile> file_;
    int inPlace_ = -1;  // a device or a FIFO, written as it is
    int inPlaceError_ = 0;
};
