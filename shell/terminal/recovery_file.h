// The recovery file of a session at a terminal.
//
// While a person works at a terminal, this file holds what SAVE would write
// at that moment: each line that completes and stays in the command log is
// appended as it completes (lines replayed by OPEN included) when SAVE keeps
// such lines, and the file is flushed to the disk before each prompt. Closing
// the terminal, a signal or a power loss then loses nothing that was typed
// before the last prompt: OPEN of the file (without ".txt") replays it.
//
// Files live in $XDG_STATE_HOME/dbms/ (by default ~/.local/state/dbms/),
// one per session, mode 0600, named session-DATE-TIME-PID.txt. A session
// holds a lock on its own file for as long as it runs, which is how a later
// session tells the file of a session that is no longer running: the file is
// made under a temporary name and locked before it takes its name, so no
// other session starting at the same moment can take it for an ended one. A
// clean end removes the session's file, and the files of ended sessions it
// replayed whole.
//
// Each line is appended whole or not at all. When an append fails (a full
// disk), the file keeps the whole lines before it and takes no more: a file
// with a line missing in the middle would replay into something else. The
// session says so once, before the next prompt.
//
// The folder is the person's own: one that belongs to another user, that
// other users may write, or that is a link another user made is not used
// (one note), and only regular files of the person's own are ever read,
// announced or removed in it; a FIFO or a device there is passed over
// without being opened. Nothing here blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "shell/line_runner.h"
#include "shell/terminal/file_io.h"

class RecoveryFile : public LineListener {
  public:
    // The folder of the recovery files; empty when there is no home folder.
    static std::string folder();

    RecoveryFile() = default;
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    // Finds the files of sessions that are no longer running (empty ones are
    // removed, they hold nothing), then creates this session's file. On
    // failure returns the note for standard error and records nothing.
    FileProblem start(const std::string& folder);
    // What OPEN takes to replay `file` from the working folder: its path
    // without ".txt", or a relative path when the path holds white space (a
    // token cannot); empty when neither is one token.
    static std::string openName(const std::string& file);
    // Paths of the files found by `start`, newest first.
    const std::vector<std::string>& leftBehind() const { return leftBehind_; }

    // Appends a completed line when SAVE would keep it.
    void record(std::string_view line);
    // From now until `detach`, every line that the line runner reports as
    // completed is recorded, except while this session's own file is being
    // replayed: its lines are in it already, and appending them again would
    // feed the replay without end.
    void attach(DBEngine& engine);
    void detach();
    // The engine's line listener while attached.
    void completed(std::string_view line) override;
    // A new session in the same run (.new): the file is emptied, as SAVE
    // would now write nothing, and the files of ended sessions replayed
    // before are no longer the session's to remove.
    void logEmptied() override;
    // Flushes what was appended since the last call to the disk; the first
    // time the file could not be written, says so on standard error.
    void sync();
    // Around each typed line: a line that OPEN replayed a file of
    // `leftBehind()` with (as its outcome says), and that brought every line
    // of it into this session's file (read to its end, not interrupted, no
    // line of it abandoned), has replayed that file.
    void typedLineStarts();
    void typedLineEnded(const LineOutcome& outcome);
    // A clean end: removes this session's file and the ones it replayed whole.
    void finish();

  private:
    // Creates this session's file in the open folder; 0 or an errno value.
    int create();

    int folder_ = -1;  // the folder, held open: every name is looked up in it
    std::string folderPath_;
    std::string name_;
    std::string path_;
    std::string canonical_;  // path_ as OPEN names a script it replays
    DBEngine* engine_ = nullptr;
    int fd_ = -1;
    bool dirty_ = false;
    int writeError_ = 0;  // the first failed append or flush; nothing is appended after it
    bool writeErrorSaid_ = false;
    std::size_t recorded_ = 0;  // lines appended to this session's file
    std::vector<std::string> leftBehind_;
    std::vector<std::string> replayed_;  // names in the folder
    std::size_t recordedBefore_ = 0;     // `recorded_` when the typed line began
};
