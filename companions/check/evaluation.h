// Running the statements of a program on a database, through the line runner,
// and what an answer among them read, used and failed at.
//
// A Program is a list of statements: a single query of the command line, the
// lines of an accepted answer, or what runs of a submission (submission.h),
// with the intermediate relations the student named. A ProgramRun runs every
// line of it in order in a new engine filled from the Database, exactly as
// the shell runs a line, each under a limit of processor time
// (time_limit.h); what they print is dropped. It records per line how it
// ended, the relations it read, the forms it used and the condition literals
// it met, and keeps the explanation (as text) of a line that failed or has
// notes; nothing else of a line's explanation is kept, so a run holds memory
// in proportion to the program.
//
// An Evaluation is one answer of a run: either the relation the last line
// stored (a query of the command line, an accepted answer), or what
// `SHOW name ;` would show once every line has run (the oldest relation of
// the name still there: an exercise's answer in a submission). From what each
// line did to the catalogue (the relations it stored, changed with INSERT,
// UPDATE or DELETE, or closed) it works out the lines the answer depends on:
// the line that stored it and the lines that changed it, the lines that
// stored or changed what those read, and so on back, with the CLOSE lines
// that made each lookup find the relation it found. The answer could not be
// evaluated when one of those lines was refused or fatal, reported a
// failure, met a name that names no relation (or another form that ends
// empty), or used a comparison operator that is none of the six; or when one
// went over its time or memory limit. `evaluateQuickly` runs just the lines
// an answer depends on, unobserved, for the many evaluations of shrinking and
// searching, and gives the answer or nothing; the relations the answer's
// lines read are the ones shrinking and searching vary, and the relations
// only other lines read are shown emptied beside them, so that the whole
// program replays on a counterexample.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companions/check/database.h"
#include "language/evaluation_observer.h"

using Form = EvaluationObserver::Form;

struct Program {
    std::vector<std::string> lines;
    // Each line's number in the file it came from (from 1); empty for 1, 2, ...
    std::vector<std::size_t> numbers;

    std::size_t numberOf(std::size_t line) const {
        return numbers.empty() ? line + 1 : numbers[line];
    }
};

struct Limits {
    double seconds = 0;  // processor time per line; 0: none
    // The algebra the lines are read in, over the database's own.
    std::optional<Algebra> algebra;
    // The processor time of the process (CPU seconds, as processSeconds()
    // gives it) at which the work of an answer or a submission must end; 0:
    // none. A line is limited to what is left of it, and one that would
    // start after it does not run.
    double deadline = 0;
    // Called before every line runs (the sandbox's sign of life), and, in
    // a ProgramRun, with the line's index in the program instead when set.
    std::function<void()> beforeLine;
    std::function<void(std::size_t)> beforeEvaluatedLine;
};

// The processor time this process has spent, in seconds.
double processSeconds();

enum class Failure {
    None,
    NotEvaluable,
    TimeLimit,    // a line over its limit
    MemoryLimit,  // a line over the memory limit
    Budget,       // the time of the answer or of the submission was spent
    Stopped,      // a line that ended a grading process before (sandbox.h)
};

// A literal of a condition, and the attribute it is compared with.
struct Literal {
    std::string attribute;
    std::string type;  // the attribute's type word: INTEGER, VARCHAR, ...
    std::string text;
};

// The type word of an attribute: INTEGER, or VARCHAR of VARCHAR(20).
std::string typeWord(const Attribute& attribute);

struct RunRecord;
class Evaluation;

class ProgramRun {
  public:
    // Runs every line of `program` on `database`. A line in `skip` is not
    // run and counts as failed as given (a line that went over its limit or
    // stopped a grading process before).
    ProgramRun(const Program& program, const Database& database, const Limits& limits,
               const std::map<std::size_t, Failure>& skip = {});

    const Program& program() const;
    // How line `i` failed (None when it ran to its end); the lines that
    // failed as `failure`.
    Failure failureAt(std::size_t i) const;
    // The processor time line `i` took, in seconds.
    double secondsAt(std::size_t i) const;
    std::set<std::size_t> linesFailing(Failure failure) const;
    // Whether the time of the run ran out before its end (Limits::deadline).
    bool cutShort() const;

    // What `SHOW name ;` would show now that every line has run.
    Evaluation shown(const std::string& name) const;
    // The relation the last line stored.
    Evaluation lastLine() const;

    // The lines that stored a relation of `name` (in order), and the CLOSE
    // lines of it, that ran.
    std::vector<std::size_t> storesOf(const std::string& name) const;
    std::vector<std::size_t> closesOf(const std::string& name) const;
    // The relation line `i` stored, when it stored one (for the feedback on
    // a name stored twice).
    std::optional<Relation> storedBy(std::size_t i) const;

  private:
    void settle(Evaluation& evaluation) const;

    std::shared_ptr<RunRecord> record_;
};

class Evaluation {
  public:
    const Program& program() const;

    // Whether the answer could be had; the line at fault when not.
    Failure failure() const { return failure_; }
    std::size_t failedLine() const { return failedLine_; }
    // The failed line's explanation (explanation.h).
    std::string explainFailure(bool colour) const;
    // The explanations of the lines the answer depends on that have notes
    // (a value compared as the empty text, tokens left unread...), one after
    // the other; empty when none has.
    std::string notes(bool colour) const;

    // The answer. Precondition: failure() == Failure::None.
    const Relation& answer() const { return *answer_; }
    // Whether any line stored the name at all, and the line that stored the
    // answer (also when a line it depends on failed); none for a missing one.
    std::optional<std::size_t> storedAt() const { return storedAt_; }
    // For SHOW of a name no line stored: whether a line was to store it (it
    // failed, and its failure is this evaluation's).
    bool attempted() const { return attempted_; }

    // The lines the answer depends on, ascending.
    const std::vector<std::size_t>& dependencies() const { return dependencies_; }
    // The names of the database's relations those lines read, as read, and
    // those that only the program's other lines read.
    const std::vector<std::string>& relationsRead() const { return relationsRead_; }
    const std::vector<std::string>& relationsAlsoRead() const { return relationsAlsoRead_; }
    // The forms those lines used.
    const std::set<Form>& forms() const { return forms_; }
    const std::vector<Literal>& literals() const { return literals_; }
    // The processor time those lines took, in seconds, and the longest of them.
    double seconds() const { return seconds_; }
    std::size_t slowestLine() const { return slowest_; }
    double slowestSeconds() const { return slowestSeconds_; }

    // How evaluateQuickly finds the answer: the oldest relation of `name`
    // (SHOW), or the newest of the last line's target.
    const std::string& answerName() const { return answerName_; }
    bool oldestOfName() const { return oldest_; }

  private:
    friend class ProgramRun;
    Evaluation() = default;

    std::shared_ptr<const RunRecord> record_;
    Failure failure_ = Failure::None;
    std::size_t failedLine_ = 0;
    std::optional<Relation> answer_;
    std::optional<std::size_t> storedAt_;
    bool attempted_ = false;
    std::vector<std::size_t> dependencies_;
    std::vector<std::string> relationsRead_;
    std::vector<std::string> relationsAlsoRead_;
    std::set<Form> forms_;
    std::vector<Literal> literals_;
    double seconds_ = 0;
    std::size_t slowest_ = 0;
    double slowestSeconds_ = 0;
    std::string answerName_;
    bool oldest_ = false;
};

// The answer of `evaluation`'s program on `database`, running only the lines
// the answer depends on, unobserved; nothing when one of them did not run to
// its end or reported a failure.
std::optional<Relation> evaluateQuickly(const Evaluation& evaluation, const Database& database,
                                        const Limits& limits);

// The name a query line stores its result under (its first token).
std::string targetOf(std::string_view line);
