// Small helpers for the files the terminal layer keeps (the lasting history,
// the recovery file) and for its notes on standard error.
#pragma once

#include <string>
#include <string_view>

// A file that cannot be used: the note's text up to the system's reason, and
// the errno value that gives the reason. No head: no problem.
struct FileProblem {
    std::string head;
    int error = 0;
};

// The path of `name` in the home folder (HOME, else the user's entry in the
// password file); empty when there is no home folder.
std::string inHomeFolder(std::string_view name);

// The note for standard error, when there is a problem (reportOnStandardError).
void report(const FileProblem& problem);

// Writes all of `text` to `fd`, retrying short and interrupted writes. False
// when a write fails; how much was written is then unknown.
bool writeWhole(int fd, std::string_view text);
// `line` and a line feed, the same way; allocates nothing.
bool writeLine(int fd, std::string_view line);
