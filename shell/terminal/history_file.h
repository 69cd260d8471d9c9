// The lasting history of lines typed at the terminal, kept between runs.
//
// A plain text file, one entry per line, that a person may read and edit:
// by default .dbms_history in the home folder; the environment variable
// DBMS_HISTORY names another file, and set to the empty text turns the
// lasting history off. The file is created with mode 0600.
//
// Each recorded line is appended as it is entered, under an exclusive lock,
// so a crash loses nothing typed before it and two sessions at once both keep
// their lines; nothing is ever rewritten from memory. An append is all or
// nothing (a full disk leaves the file as it was, not half a line), and a
// file whose last line lacks its line break (edited by hand) gets one first.
// The file never holds more than kLimit entries for longer than an append
// takes: whenever it has more (at start-up, or after an append, counting the
// entries of other sessions too), it is cut to its last kLimit, written all
// or nothing (engine/script_file.h) under the same lock, with the file's
// owner and mode kept.
//
// An entry is a non-empty line of at most kLongestEntry bytes without NUL
// bytes; other lines are garbled, skipped when the file is read and dropped
// at the next cut.
//
// The file is a person's own: one that is no regular file (a FIFO, a
// device), that belongs to another user (unless the program runs as root and
// the file is not behind a link), that other users may write, or that sits in
// a folder other users may write without the sticky bit, is not used, and a
// symbolic link is followed only when it is the person's own and leads to a
// file of theirs (see file_io.h).
//
// A file that cannot be used never disturbs the session: `open` reports one
// note for standard error, and the first append that fails says so once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/terminal/file_io.h"

class HistoryFile {
  public:
    static constexpr std::size_t kLimit = 1000;
    static constexpr std::size_t kLongestEntry = std::size_t{64} << 10;

    // Where the history lives: DBMS_HISTORY, else the home folder's
    // .dbms_history. nullopt: turned off. An empty text: no home folder.
    static std::optional<std::string> location();

    // True when `line`, typed after `previous`, goes into the history: not
    // blank, not beginning with a blank, not equal to the line before it,
    // and an entry the file can hold (see above).
    static bool worthRecording(std::string_view line, std::string_view previous);

    explicit HistoryFile(std::string path) : path_(std::move(path)) {}

    // Reads the last kLimit entries, oldest first, and cuts the file to them.
    // When the file cannot be used, returns what there is and sets `problem`
    // (one note for standard error); later appends are then skipped.
    std::vector<std::string> open(FileProblem& problem);
    // Appends one entry. False when it could not be appended; the first such
    // failure of the session is said in one note on standard error.
    bool append(std::string_view line);

    const std::string& path() const { return path_; }

  private:
    // Checks the file (and follows a link of the person's own); false with
    // `problem` set when it must not be used.
    bool choose(FileProblem& problem);
    // Cuts the file, held open and locked while this runs, to `last`, its
    // last kLimit entries (it holds `count` in all).
    void cut(const std::vector<std::string>& last, std::size_t count);
    bool failed(int error);

    std::string path_;
    bool writable_ = false;
    bool anyOwner_ = false;  // root, on a file reached without a link
    bool failureSaid_ = false;
    // The file as this session last left it, and how many entries it held:
    // any other size means another session (or a person) changed it.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = -1;
    std::size_t entries_ = 0;
};
