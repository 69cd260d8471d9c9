// Small helpers for the files the terminal layer keeps (the lasting history,
// the recovery file) and for its notes on standard error.
//
// Both files are a person's own and live in folders of their own, so before
// either is used it is checked the way ssh checks its configuration: a file
// or folder that other users may write, that belongs to another user, or that
// is no regular file (a FIFO, a device) is not used at all, and nothing is
// ever written through a symbolic link that another user planted.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "store/message_template.h"

// A file that cannot be used: the note for standard error (one line, without
// its line break), and the errno value behind it (0 when the program itself
// refused the place). No note: no problem.
struct FileProblem {
    FileProblem() = default;
    // `message` around the file and the reason: `reason` when given (a text
    // of shell/terminal/messages.h: a file that other users may write, say),
    // else the system's text for `error`.
    FileProblem(const msg::Template<2>& message, std::string_view file, int error,
                std::string_view reason = {});

    std::string note;
    int error = 0;
};

// The path of `name` in the home folder (HOME, else the user's entry in the
// password file); empty when there is no home folder.
std::string inHomeFolder(std::string_view name);

// The note for standard error, when there is a problem: one line.
void report(const FileProblem& problem);

// Why a file or folder with status `info` may not hold a person's files
// (msg::kUnsafe... texts), or empty when it may: it belongs to another user
// (`anyOwner` allows that, for a file root uses on another's behalf), other
// users may write it, or it is neither a regular file nor, with `folder`, a
// folder.
std::string_view unsafeReason(const struct stat& info, bool folder, bool anyOwner = false);

// Appends `line` and a line feed (after a line feed of its own when
// `breakFirst`) to `fd`, a file opened for appending that nobody else writes
// meanwhile, all or nothing: a write that fails part-way (a full disk) is cut
// back to the file's old size, so the file holds whole lines only. Returns 0,
// or the errno value of the failure. Allocates nothing.
int appendLine(int fd, std::string_view line, bool breakFirst = false);
