// Grading a submission in a process of its own, so that no answer can stall
// or sink the grading of the class.
//
// Each statement of an answer runs under a limit of processor time
// (time_limit.h), which stops a runaway product where it stands, and the
// work on an answer and on the whole submission has a budget of processor
// time (grader.h). On top of that the submission is graded in a child
// process: its address space is limited to the memory limit (a product too
// large for it is refused before it starts, as the engine measures a product
// against what the process may still have), a crash costs only that
// process, and the child tells the parent through a pipe, as it goes, which
// exercise it is grading, each result, and every statement it runs. The
// records are CBOR, each after its length, so that every text crosses as
// the bytes it is (a byte that is not UTF-8 included). If the child falls
// silent for longer than any statement may take (a statement that did not
// stop at its limit), the parent ends it; either way the exercise it was
// grading gets its verdict (over the time limit when it fell silent,
// stopped when it died), and a new child grades the exercises after it,
// passing over the statement that stopped it, with what is left of the
// submission's budget. A child whose parent is gone ends at once.
//
// Processes are the sturdy choice here: a watchdog thread could only ask a
// statement to stop, while a child can be ended whatever it is doing and
// takes its memory with it. A fork costs far less than a millisecond, once
// per submission. Where fork fails, the submission is graded in this process.
#pragma once

#include <string>
#include <vector>

#include "companions/check/grader.h"

// Limits the address space of this process to `mebibytes` (not at all for
// 0): every allocation beyond fails, and the engine refuses a product that
// would not fit before it starts. The sanitizers' runtimes reserve far more
// address space than any such limit allows, so a sanitized build runs
// without it.
void limitAddressSpace(double mebibytes);

// The grading of one submission.
struct GradedSubmission {
    std::vector<ExerciseResult> results;  // in key order
    std::string notes;                    // on the submission as a whole (Grader::planNotes)
};

// Grades every exercise of the key for `submission`, in key order.
GradedSubmission gradeApart(const Grader& grader, const Submission& submission, double memoryMiB);
