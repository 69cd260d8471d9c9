// Grading a class:
//
//   dbms-check grade [--json FILE] [--feedback] KEY SUBMISSION...
//
// The key (key_file.h) is read and prepared once; each submission is then
// graded in a process of its own (sandbox.h), and a table of its verdicts
// is printed. With --feedback the notes on the submission as a whole (the
// lines passed over) and the feedback of every answer that is not correct
// follow its table. --json FILE writes the results in the format that
// grading platforms read: for one submission a top-level "score", an
// "output" (the notes on the submission, when there are any) and a "tests"
// list with each exercise's "name", "score", "max_score", "status"
// ("passed" or "failed"), "output" (the feedback) and, when the key sets it,
// "visibility"; for several, a "submissions" list of such objects, each with
// its "submission" file too. Every text in it is UTF-8 (safe_text.h), and
// the table on standard output holds no control character.
//
// A submission that cannot be read is reported (on standard error, in its
// table and in the file) and the others are still graded. The file is the
// result: it is refused before any grading when it is one of the files the
// run reads (the key, a database, a submission) or an existing file that
// holds something other than results, and a standard output
// that closes early (a pager quit, `| head`) ends only the tables.
#pragma once

#include <string>
#include <vector>

#include "companions/check/check.h"
#include "companions/check/grader.h"

struct GradeRequest {
    std::string key;
    std::vector<std::string> submissions;
    std::string json;  // empty: no file
    bool feedback = false;
    CheckOptions options;
    Budgets budgets;
    double memoryMiB = 0;
    bool colour = false;
};

// Returns the exit status: 0 when every submission was graded, 1 when one
// could not be read or the file or standard output not written, 2 when the
// key cannot be used or the file names an input.
int gradeClass(const GradeRequest& request);

// One submission of a class, graded or not.
struct GradedEntry {
    std::string path;
    std::string unreadable;  // why it could not be read, or empty
    std::string notes;       // on the submission as a whole
    std::vector<ExerciseResult> results;
};

// The results file's text (the format above), one JSON document.
std::string resultsJson(const std::vector<GradedEntry>& class_, const Key& key);

// Whether `output` names the same file as one of `inputs` (by device and
// inode: a link or another spelling of the path counts too).
bool namesAnInput(const std::string& output, const std::vector<std::string>& inputs);

// Whether `path` is a file whose text is no JSON document (it does not begin
// with "{"): a script or a key the results must not replace, such as the
// first of `subs/*.txt` after --json.
bool holdsOtherThanResults(const std::string& path);
