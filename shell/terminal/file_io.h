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
#include <utility>

// A file that cannot be used: the note's text up to the reason, and the
// reason: the errno value, or a text of store/messages.h when the system
// reports no error (a file that other users may write, say). No head: no
// problem.
struct FileProblem {
    FileProblem() = default;
    FileProblem(std::string head, int error, std::string_view reason = {})
        : head(std::move(head)), error(error), reason(reason) {}

    std::string head;
    int error = 0;
    std::string_view reason;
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

// Writes all of `text` to `fd`, retrying short and interrupted writes. False
// when a write fails; how much was written is then unknown.
bool writeWhole(int fd, std::string_view text);

// Appends `line` and a line feed (after a line feed of its own when
// `breakFirst`) to `fd`, a file opened for appending that nobody else writes
// meanwhile, all or nothing: a write that fails part-way (a full disk) is cut
// back to the file's old size, so the file holds whole lines only. Returns 0,
// or the errno value of the failure. Allocates nothing.
int appendLine(int fd, std::string_view line, bool breakFirst = false);
