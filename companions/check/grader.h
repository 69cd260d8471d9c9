// Grading one submission against a key: a verdict per exercise.
//
// A Grader holds what every submission is graded against, worked out once:
// the key's databases, loaded, and every accepted answer's evaluation on
// each database of its exercise. `grade` then grades one exercise of one
// submission: the submission's query lines up to the one that answers it
// are evaluated on each of the exercise's databases (evaluation.h), each
// line under the time limit; the answer is right when it gives the same
// result as one accepted answer on all of them (and on the random
// databases the exercise asks for); otherwise the feedback is the shrunk
// counterexample against the accepted answer it came closest to (check.h),
// the explainer's note on what could not be evaluated, the limit it went
// over, or the operator rule it breaks (read from the forms its evaluation
// used, not from its text).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "companions/check/check.h"
#include "companions/check/key_file.h"
#include "companions/check/submission.h"

enum class AnswerVerdict {
    Correct,
    Different,
    NotEvaluable,
    Missing,
    OverTime,
    OverMemory,
    BreaksRule,
    Stopped
};

struct ExerciseResult {
    std::string name;
    AnswerVerdict verdict = AnswerVerdict::Missing;
    double score = 0;
    double maxScore = 0;
    std::string output;  // the feedback, plain text
};

// "correct", "different result", ...
std::string_view verdictText(AnswerVerdict verdict);

class Grader {
  public:
    // `options`: the command line's (time limit, search, seed, shrinking);
    // an exercise's own settings take their place.
    Grader(Key key, const CheckOptions& options);
    ~Grader();
    Grader(const Grader&) = delete;
    Grader& operator=(const Grader&) = delete;

    // Loads the databases and evaluates the accepted answers. False with
    // `error` set when a database cannot be loaded or an accepted answer
    // cannot be evaluated (its explanation follows).
    bool prepare(std::string& error);

    const Key& key() const { return key_; }
    const CheckOptions& options() const { return options_; }

    // Grades exercise `index` of `submission`. `overTime` holds the
    // submission's lines known to go over their limit: they are not run
    // again, and lines found to go over are added. `limits` carries the
    // sign of life of a grading process.
    ExerciseResult grade(std::size_t index, const Submission& submission,
                         std::set<std::size_t>& overTime, const Limits& limits) const;

  private:
    struct Prepared;
    CheckOptions optionsFor(const Exercise& exercise, const Limits& limits) const;

    Key key_;
    CheckOptions options_;
    std::vector<std::string> scripts_;  // distinct, in key order
    std::vector<Database> databases_;
    std::vector<std::unique_ptr<Prepared>> prepared_;  // one per exercise
};
