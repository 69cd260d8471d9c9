// Running the statements of an answer on a database, through the line runner,
// and what the evaluation read, used and failed at.
//
// A Program is a list of query lines (`name <- expression ;`) whose last
// line stores the answer: a single query of the command line, or the query
// lines of a submission up to the one that answers an exercise, with the
// intermediate relations the student named. Every evaluation runs its lines
// in a new engine filled from the Database, exactly as the shell runs a
// line, each under a limit of processor time (time_limit.h); what they print
// is dropped.
//
// `Evaluation` runs every line of the program with the evaluation observed
// and explained, and records per line the relations it read, the forms it
// used, the condition literals it met and whether it failed. From the
// records it works out which lines the answer depends on (the lines that
// stored a relation the answer reads, and so on back) and whether the answer
// could be evaluated: it could not when one of those lines was refused or
// fatal, reported a failure, met a name that names no relation (or another
// form that ends empty), or used a comparison operator that is none of the
// six; or when one went over its time or memory limit. `evaluateQuickly`
// runs just the lines the answer depends on, unobserved, for the many
// evaluations of shrinking and searching, and gives the answer or nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companions/check/database.h"
#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "shell/line_runner.h"

using Form = EvaluationObserver::Form;

struct Program {
    std::vector<std::string> lines;  // query lines; the last stores the answer
};

struct Limits {
    double seconds = 0;  // processor time per line; 0: none
    // The algebra the lines are read in, over the database's own.
    std::optional<Algebra> algebra;
    // Called before every line runs (the sandbox's sign of life), and, in
    // an Evaluation, with the line's index in the program instead when set.
    std::function<void()> beforeLine;
    std::function<void(std::size_t)> beforeEvaluatedLine;
};

enum class Failure { None, NotEvaluable, TimeLimit, MemoryLimit };

// A literal of a condition, and the attribute it is compared with.
struct Literal {
    std::string attribute;
    std::string type;  // the attribute's type word: INTEGER, VARCHAR, ...
    std::string text;
};

// The type word of an attribute: INTEGER, or VARCHAR of VARCHAR(20).
std::string typeWord(const Attribute& attribute);

struct EvaluatedLine;

class Evaluation {
  public:
    // Runs every line of `program` on `database`. Lines at `skip` are not
    // run and count as over the time limit (a line that stopped a grading
    // process before).
    Evaluation(const Program& program, const Database& database, const Limits& limits,
               const std::set<std::size_t>& skip = {});
    ~Evaluation();
    Evaluation(Evaluation&&) noexcept;
    Evaluation& operator=(Evaluation&&) noexcept;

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

    // The lines the answer depends on, ascending (the last is the answer's).
    const std::vector<std::size_t>& dependencies() const { return dependencies_; }
    // The names of the database's relations those lines read, as read.
    const std::vector<std::string>& relationsRead() const { return relationsRead_; }
    // The forms those lines used.
    const std::set<Form>& forms() const { return forms_; }
    const std::vector<Literal>& literals() const { return literals_; }
    // The lines of the program that went over their time limit.
    std::set<std::size_t> overTime() const;

  private:
    void settle(const Program& program, const Database& database);

    std::unique_ptr<DBEngine> engine_;
    std::vector<std::unique_ptr<EvaluatedLine>> runs_;
    Failure failure_ = Failure::None;
    std::size_t failedLine_ = 0;
    std::optional<Relation> answer_;
    std::vector<std::size_t> dependencies_;
    std::vector<std::string> relationsRead_;
    std::set<Form> forms_;
    std::vector<Literal> literals_;
};

// The answer of `program` on `database`, running only the lines at `lines`
// (ascending, ending with the last line of the program), unobserved; nothing
// when one of them did not run to its end or reported a failure.
std::optional<Relation> evaluateQuickly(const Program& program,
                                        const std::vector<std::size_t>& lines,
                                        const Database& database, const Limits& limits);

// The name a query line stores its result under (its first token).
std::string targetOf(std::string_view line);
