// Grading a class:
//
//   dbms-check grade [--json FILE] [--feedback] KEY SUBMISSION...
//
// The key (key_file.h) is read and prepared once; each submission is then
// graded in a process of its own (sandbox.h), and a table of its verdicts
// is printed. With --feedback the feedback of every answer that is not
// correct follows its table. --json FILE writes the results in the format
// that grading platforms read: for one submission a top-level "score" and a
// "tests" list with each exercise's "name", "score", "max_score", "status"
// ("passed" or "failed") and "output" (the feedback); for several, a
// "submissions" list of such objects, each with its "submission" file too.
// A submission that cannot be read is reported (on standard error, in its
// table and in the file) and the others are still graded.
#pragma once

#include <string>
#include <vector>

#include "companions/check/check.h"

struct GradeRequest {
    std::string key;
    std::vector<std::string> submissions;
    std::string json;  // empty: no file
    bool feedback = false;
    CheckOptions options;
    double memoryMiB = 0;
    bool colour = false;
};

// Returns the exit status: 0 when every submission was graded, 1 when one
// could not be read or the file not written, 2 when the key cannot be used.
int gradeClass(const GradeRequest& request);
