// Grading one submission against a key: a verdict per exercise.
//
// A Grader holds what every submission is graded against, worked out once:
// the key's databases, loaded from the key's folder (the scripts they OPEN
// too), and every accepted answer's evaluation on each database of its
// exercise.
//
// A submission is read as the shell would end it (submission.h): its plan
// (the lines that run, and those passed over) is run once on each database,
// in order, every line under the time limit (evaluation.h), and the answer
// to an exercise is what `SHOW name ;` would then show. The answer is right
// when it gives the same result as one accepted answer on all of the
// exercise's databases (and on the random databases the exercise asks for);
// with `attribute_order = "any"` the same attributes in another order count
// as the same, and the feedback says so. Otherwise the feedback is the
// shrunk counterexample against the accepted answer it came closest to
// (check.h), the explainer's note on what could not be evaluated, the limit
// it went over, or the operator rule it breaks (read from the forms its
// evaluation used, not from its text). A name stored twice with no CLOSE
// between is told too: which line counts (the first, as in the shell), how
// to replace it, and, when the later one looks like the answer to another
// exercise, that the name was used for two.
//
// Time: each statement has its limit; on top of that the work on one answer
// (the processor time of the statements it depends on, then its checking)
// and on a whole submission have budgets of their own (`Budgets`), past
// which the rest is graded over the time limit.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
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

// The processor time, in seconds, one answer and one submission may take
// (0: no budget).
struct Budgets {
    double answer = 20;
    double submission = 120;
};

class Grader {
  public:
    // `options`: the command line's (time limit, search, seed, shrinking);
    // an exercise's own settings take their place.
    Grader(Key key, const CheckOptions& options, const Budgets& budgets = {});
    ~Grader();
    Grader(const Grader&) = delete;
    Grader& operator=(const Grader&) = delete;

    // Loads the databases and evaluates the accepted answers. False with
    // `error` set when a database cannot be loaded, an accepted answer
    // cannot be evaluated (its explanation follows), or an exercise is named
    // after a relation of its database (SHOW would show that one).
    bool prepare(std::string& error);

    const Key& key() const { return key_; }
    const CheckOptions& options() const { return options_; }
    const Budgets& budgets() const { return budgets_; }
    // The files the key reads: the key itself and its databases' scripts.
    std::vector<std::string> inputs() const;

    // What of `submission` runs (the relations of every database of the key
    // are the key's own).
    Plan plan(const Submission& submission) const;
    // The feedback on the submission as a whole: the lines passed over, the
    // lines that are no statement, the EXIT that ended it; empty for none.
    std::string planNotes(const Plan& plan) const;

    // The runs of one submission's plan, made as the exercises need them.
    class Runs {
      public:
        Runs(const Plan& plan, std::map<std::size_t, Failure> skip) : plan_(plan), skip_(skip) {}
        const Plan& plan() const { return plan_; }
        const std::map<std::size_t, Failure>& skip() const { return skip_; }

      private:
        friend class Grader;
        const Plan& plan_;
        std::map<std::size_t, Failure> skip_;
        // By database and algebra (-1: the database's own, else an Algebra):
        // exercises in different algebras read the lines differently.
        std::map<std::pair<std::size_t, int>, ProgramRun> byDatabase_;
    };

    // Grades exercise `index` of the plan behind `runs`, running it on the
    // exercise's databases first where it has not run yet. `limits` carries
    // the sign of life of a grading process and the submission's deadline.
    ExerciseResult grade(std::size_t index, Runs& runs, const Limits& limits) const;
    // The lines of the runs made so far that went over their time limit.
    std::set<std::size_t> overTime(const Runs& runs) const;
    // The verdict of an exercise not graded because the submission's time
    // budget was spent.
    ExerciseResult overBudget(std::size_t index) const;

  private:
    struct Prepared;
    CheckOptions optionsFor(const Exercise& exercise, const Limits& limits) const;
    const ProgramRun& runOn(std::size_t database, Runs& runs, const Limits& limits) const;

    Key key_;
    CheckOptions options_;
    Budgets budgets_;
    std::vector<std::string> scripts_;  // distinct, in key order, from the key's folder
    std::vector<Database> databases_;
    std::vector<std::unique_ptr<Prepared>> prepared_;  // one per exercise
};
