// A student's submission: a script of statements in which the answer to an
// exercise is the query that stores a relation of the exercise's name.
//
// The file is read as dbms reads a script, one statement per line. Only its
// query lines (`name <- expression ;`) are kept: they are what is graded,
// with the intermediate relations the student named. The other lines
// (CREATE TABLE, INSERT, SHOW, SAVE, OPEN, ...) are passed over, so a
// session saved on top of the example database can be handed in as it is,
// and no submission changes the key's databases or writes a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct Submission {
    std::string path;
    std::vector<std::string> queries;  // its query lines, in order
};

// Reads `path` into `submission`. False with `error` set (the system's
// reason, or that the file is too large to be a script) when it cannot.
bool readSubmission(const std::string& path, Submission& submission, std::string& error);

// The index in `queries` of the first query line that stores `name`.
std::optional<std::size_t> answerTo(const Submission& submission, const std::string& name);
