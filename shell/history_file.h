// The lasting history of lines typed at the terminal, kept between runs.
//
// A plain text file, one entry per line, that a person may read and edit:
// by default .dbms_history in the home folder; the environment variable
// DBMS_HISTORY names another file, and set to the empty text turns the
// lasting history off. The file is created with mode 0600.
//
// Each recorded line is appended as it is entered, under an exclusive lock,
// so a crash loses nothing typed before it and two sessions at once both keep
// their lines; nothing is ever rewritten from memory. A file that holds more
// than kLimit entries (at start-up, or after an append) is cut to its last
// kLimit: a rewrite under the same lock, of what the file holds then.
//
// A file that cannot be read or written never disturbs the session: `open`
// reports one note for standard error, and later failures are silent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_io.h"

class HistoryFile {
  public:
    static constexpr std::size_t kLimit = 1000;

    // Where the history lives: DBMS_HISTORY, else the home folder's
    // .dbms_history. nullopt: turned off. An empty text: no home folder.
    static std::optional<std::string> location();

    // True when `line`, typed after `previous`, goes into the history: not
    // blank, not beginning with a blank, not equal to the line before it.
    static bool worthRecording(std::string_view line, std::string_view previous);

    explicit HistoryFile(std::string path) : path_(std::move(path)) {}

    // Reads the last kLimit entries, oldest first, and cuts the file to them.
    // When the file cannot be used, returns what there is and sets `problem`
    // (one note for standard error); later appends are then skipped.
    std::vector<std::string> open(FileProblem& problem);
    // Appends one entry; failures are silent.
    void append(std::string_view line);

    const std::string& path() const { return path_; }

  private:
    void trim(int fd, const std::vector<std::string>& entries);

    std::string path_;
    bool writable_ = false;
    std::size_t entries_ = 0;  // in the file, as far as this session knows
};
