// Grading; see grader.h.
#include "companions/check/grader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "companions/check/compare.h"
#include "companions/check/messages.h"
#include "companions/check/report.h"
#include "engine/command_text.h"
#include "shell/quiet_replay.h"

namespace m = msg::check;

// An exercise with its databases and its accepted answers evaluated there.
struct Grader::Prepared {
    // The position in this list, not the value stored there, is what the second index of `runs`
    // means: with databases {2, 0}, runs[a][1] is answer a on databases_[0].
    std::vector<std::size_t> databases;         // indexes into databases_
    std::vector<std::vector<Evaluation>> runs;  // [answer][database]
};

namespace {

// The working folder is the key's while one lives, so that the key's
// scripts, and the scripts they OPEN in turn, are read from there.
class InFolder {
  public:
    // An empty folder leaves the working folder as it is and is no error. A failure is only
    // recorded, so the caller has to ask error() before reading anything by a relative name.
    explicit InFolder(const std::string& folder) {
        if (folder.empty()) {
            return;
        }
        // The old folder is held as an open descriptor rather than a path, so the way back still
        // works if that folder is renamed meanwhile.
        saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (saved_ < 0 || ::chdir(folder.c_str()) != 0) {
            // error() uses 0 for success, so a failure that left errno at 0 is stored as EIO.
            error_ = errno == 0 ? EIO : errno;
        }
    }
    ~InFolder() {
        if (saved_ >= 0) {
            // With an error recorded the folder was never changed, so there is nothing to go back
            // to; the descriptor is closed either way.
            if (error_ == 0) {
                (void)!::fchdir(saved_);
            }
            ::close(saved_);
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    int error() const { return error_; }

  private:
    int saved_ = -1;
    int error_ = 0;
};

// The set yields the operators sorted and once each, so the same rule reads the same in every
// submission's feedback.
std::string formsText(const std::set<Form>& forms) {
    std::string text;
    for (Form form : forms) {
        if (!text.empty()) {
            text += ", ";
        }
        text += operatorName(form);
    }
    return text;
}

ExerciseResult verdictOf(const Exercise& exercise, AnswerVerdict verdict, std::string output) {
    ExerciseResult result;
    result.name = exercise.name;
    result.verdict = verdict;
    result.maxScore = exercise.points;
    // There are no partial points: every verdict other than Correct scores 0.
    result.score = verdict == AnswerVerdict::Correct ? exercise.points : 0;
    result.output = std::move(output);
    return result;
}

// A line as the feedback quotes it: whole when short, else its start.
std::string quoted(std::string_view line) {
    // Counted in bytes, not characters, so a line with accented letters is cut after fewer visible
    // characters.
    constexpr std::size_t kMost = 72;
    if (line.size() <= kMost) {
        return std::string(line);
    }
    std::size_t cut = kMost;
    // UTF-8 continuation bytes have the form 10xxxxxx. With a two-byte character at bytes 71 and
    // 72, line[72] is a continuation byte, so the cut moves to 71 and the whole character is
    // dropped. line[cut] exists at the start because the line is longer than 72.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a character
    }
    return std::string(line.substr(0, cut)) + "...";
}

std::string lineText(std::size_t number) {
    return msg::fill(m::kLineNumber, number);
}

// The same at the start of a sentence.
std::string LineText(std::size_t number) {
    return msg::fill(m::kLineNumberCapital, number);
}

// "lines 2-5, 7, 9-30": the numbers given, ascending.
std::string rangesText(const std::vector<std::size_t>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        // Extends the run while the next number is exactly one higher. For 2, 3, 4, 5, 7 the first
        // run stops with j at the 5 and gives "2-5"; i then moves to the 7, which stands alone.
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
            ++j;
        }
        text += text.empty() ? "" : ", ";
        text += std::to_string(numbers[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(numbers[j]);
        }
        i = j + 1;
    }
    // The wording follows how many numbers there are, not how many ranges: 2 and 3 make the single
    // range "2-3" but still take the plural.
    return msg::fill(numbers.size() == 1 ? m::kLineNumber : m::kLineNumbers, text);
}

// Compares names alone, whatever their order; neither the tuples nor the attribute types play a
// part. It therefore suggests which exercise a result was meant for, not whether it is right.
bool sameAttributeNames(const Relation& a, const Relation& b) {
    std::vector<std::string> x = a.getAttributeNames();
    std::vector<std::string> y = b.getAttributeNames();
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

}  // namespace

std::string_view verdictText(AnswerVerdict verdict) {
    switch (verdict) {
        case AnswerVerdict::Correct:
            return m::kVerdictCorrect;
        case AnswerVerdict::Different:
            return m::kVerdictDifferent;
        case AnswerVerdict::NotEvaluable:
            return m::kVerdictNotEvaluable;
        case AnswerVerdict::Missing:
            return m::kVerdictMissing;
        case AnswerVerdict::OverTime:
            return m::kVerdictOverTime;
        case AnswerVerdict::OverMemory:
            return m::kVerdictOverMemory;
        case AnswerVerdict::BreaksRule:
            return m::kVerdictBreaksRule;
        case AnswerVerdict::Stopped:
            return m::kVerdictStopped;
    }
    return {};
}

// Only stores its arguments. prepare() has to succeed before plan() or grade() is called, since
// both read the databases it loads.
Grader::Grader(Key key, const CheckOptions& options, const Budgets& budgets)
    : key_(std::move(key)), options_(options), budgets_(budgets) {}

// Defined here, where Prepared is a complete type: destroying the unique_ptrs in prepared_ needs
// that, and the header only declares the struct.
Grader::~Grader() = default;

CheckOptions Grader::optionsFor(const Exercise& exercise, const Limits& limits) const {
    CheckOptions options = options_;
    options.asSets = exercise.asSets;
    options.search = exercise.search;
    options.limits = limits;
    // The line above replaced the whole of the limits, so the time limit is set again after it.
    // The exercise's own limit wins even when it is longer than the general one.
    options.limits.seconds = exercise.timeLimit.value_or(options_.limits.seconds);
    if (exercise.algebra) {
        options.limits.algebra = exercise.algebra;
    }
    return options;
}

// The scripts are known only once prepare() has gathered them; before that the list holds the key
// alone.
std::vector<std::string> Grader::inputs() const {
    std::vector<std::string> files = {key_.path};
    for (const std::string& script : scripts_) {
        files.push_back(key_.shownName(script) + ".txt");
    }
    return files;
}

// Works in three passes: gather the distinct scripts, load them all, then evaluate every accepted
// answer. It appends to databases_ and prepared_ without clearing them, so call it once per
// Grader, and do not grade with one whose prepare() returned false.
bool Grader::prepare(std::string& error) {
    for (const Exercise& exercise : key_.exercises) {
        for (const std::string& script : exercise.databases) {
            // Keeps the first appearance of each script. Exercises on a, b and on b, c give a, b,
            // c, so b is loaded once and has index 1 for both.
            if (std::find(scripts_.begin(), scripts_.end(), script) == scripts_.end()) {
                scripts_.push_back(script);
            }
        }
    }
    {
        // The block ends the stay in the key's folder before any answer is evaluated; the early
        // returns inside it go back as well, through the destructor.
        InFolder folder(key_.folder);
        if (folder.error() != 0) {
            error = key_.folder + ": " + std::strerror(folder.error());
            return false;
        }
        for (std::string& script : scripts_) {
            std::string shown = key_.shownName(script);
            // nameScript gets a copy, so scripts_ keeps the key's own spelling, which the search
            // by name further down depends on.
            std::string name = script;
            switch (nameScript(name)) {
                case ScriptName::Usable:
                    break;
                case ScriptName::Blank:
                    complain(std::string(m::kScriptNameBlank));
                    error = msg::fill(m::kKeyDatabaseUnusable, shown);
                    return false;
                case ScriptName::Unreadable:
                    complain(msg::fill(m::kCannotRead, shown + ".txt"));
                    error = msg::fill(m::kKeyDatabaseUnusable, shown);
                    return false;
            }
            LoadedDatabase loaded = loadDatabase(name);
            if (!acceptDatabase(shown, loaded.replay)) {
                error = msg::fill(m::kKeyDatabaseUnusable, shown);
                return false;
            }
            // Pushed in the order of scripts_, and any failure returns first, so databases_[i] is
            // always the database of scripts_[i]. Everything that turns an index into a shown name
            // relies on this.
            databases_.push_back(std::move(loaded.database));
        }
    }
    for (const Exercise& exercise : key_.exercises) {
        auto prepared = std::make_unique<Prepared>();
        for (const std::string& script : exercise.databases) {
            // The search always succeeds, because scripts_ was filled from these same lists at the
            // top of the method.
            std::size_t d = static_cast<std::size_t>(
                std::find(scripts_.begin(), scripts_.end(), script) - scripts_.begin());
            if (databases_[d].find(exercise.name) >= 0) {
                error = msg::fill(m::kExerciseNamesRelation, exercise.name, key_.shownName(script));
                return false;
            }
            prepared->databases.push_back(d);
        }
        CheckOptions options = optionsFor(exercise, {});
        for (std::size_t a = 0; a < exercise.answers.size(); ++a) {
            Program answer;
            if (!programOf(exercise.answers[a], std::string(m::kExpectedTarget), answer, error)) {
                // The reason programOf left in `error` is wrapped into the longer message. Answers
                // are numbered from 1 for the reader.
                error = msg::fill(m::kAnswerUnusable, exercise.name, a + 1, error);
                return false;
            }
            std::vector<Evaluation> runs;
            for (std::size_t d : prepared->databases) {
                runs.push_back(ProgramRun(answer, databases_[d], options.limits).lastLine());
                // One accepted answer failing on one database refuses the whole key. That is why
                // grade() can ask these evaluations for answer() without looking at failure()
                // again.
                if (runs.back().failure() != Failure::None) {
                    error = msg::fill(m::kAnswerNotEvaluable, exercise.name, a + 1,
                                      key_.shownName(scripts_[d])) +
                            indented(runs.back().explainFailure(false), "  ");
                    return false;
                }
            }
            prepared->runs.push_back(std::move(runs));
        }
        prepared_.push_back(std::move(prepared));
    }
    return true;
}

Plan Grader::plan(const Submission& submission) const {
    // A name counts as the key's when any of its databases holds it, not only those of one
    // exercise, because a single plan serves all the exercises.
    return planOf(submission, [this](std::string_view name) {
        return std::any_of(databases_.begin(), databases_.end(),
                           [name](const Database& d) { return d.find(name) >= 0; });
    });
}

std::string Grader::planNotes(const Plan& plan) const {
    std::string text;
    std::vector<std::size_t> keyLines;
    std::vector<std::string> keyNames;
    for (const PassedLine& line : plan.passed) {
        if (line.why == PassedOver::KeyRelation) {
            keyLines.push_back(line.number);
            if (std::find(keyNames.begin(), keyNames.end(), line.name) == keyNames.end()) {
                keyNames.push_back(line.name);
            }
        }
    }
    bool keyTold = false;
    for (const PassedLine& line : plan.passed) {
        std::string where = lineText(line.number);
        std::string shown = quoted(line.text);
        switch (line.why) {
            case PassedOver::KeyRelation:
                if (keyTold) {
                    // Already covered by the note on the first such line; continuing the loop also
                    // skips the newline added after the switch.
                    continue;
                }
                keyTold = true;
                if (keyLines.size() == 1) {
                    text += msg::fill(m::kPassedKeyRelation, where, shown, line.name);
                } else {
                    std::string names;
                    for (const std::string& name : keyNames) {
                        names += names.empty() ? "" : ", ";
                        names += name;
                    }
                    text += msg::fill(m::kPassedKeyRelations, rangesText(keyLines), names);
                }
                break;
            case PassedOver::WritesFile:
                text += msg::fill(m::kPassedWrites, where, shown);
                break;
            case PassedOver::ReadsScript:
                text += msg::fill(m::kPassedOpens, where, shown);
                break;
            case PassedOver::NotAStatement:
                text += msg::fill(m::kNoStatementLine, where, shown, m::kWhatAStatementIs);
                break;
            case PassedOver::NoSemicolon:
                text += msg::fill(m::kNoSemicolonLine, where, shown);
                break;
        }
        text += '\n';
    }
    if (plan.exitLine) {
        std::string where = lineText(*plan.exitLine);
        if (plan.afterExit == 0) {
            text += msg::fill(m::kExitEnds, where);
        } else if (plan.afterExit == 1) {
            text += msg::fill(m::kExitEndsOne, where);
        } else {
            text += msg::fill(m::kExitEndsMany, where, plan.afterExit);
        }
        text += '\n';
    }
    return text.empty() ? text : std::string(m::kPlanHead) + indented(text, "  ");
}

// Returns the stored run when there is one, so the limits of the first call for a database and
// algebra are the ones that count. The reference stays valid while later runs are added, since a
// std::map does not move its elements.
const ProgramRun& Grader::runOn(std::size_t database, Runs& runs, const Limits& limits) const {
    std::pair<std::size_t, int> key(database,
                                    limits.algebra ? static_cast<int>(*limits.algebra) : -1);
    auto found = runs.byDatabase_.find(key);
    if (found == runs.byDatabase_.end()) {
        // Each line under the longest limit any exercise gives a statement;
        // an exercise with a shorter one holds its own lines to it.
        Limits run = limits;
        run.seconds = options_.limits.seconds;
        for (const Exercise& exercise : key_.exercises) {
            // An exercise without a limit of its own adds nothing here, as the general limit is
            // the starting value. With a general limit of 10 and exercises at 5 and 30, every line
            // may take 30 seconds.
            run.seconds = std::max(run.seconds, exercise.timeLimit.value_or(0));
        }
        found = runs.byDatabase_
                    .emplace(key,
                             ProgramRun(runs.plan_.program, databases_[database], run, runs.skip_))
                    .first;
    }
    return found->second;
}

// The union over the runs made so far: a line that went over on one database is included even if
// it kept to the limit on another, and a line over on two appears once.
std::set<std::size_t> Grader::overTime(const Runs& runs) const {
    std::set<std::size_t> lines;
    for (const auto& [database, run] : runs.byDatabase_) {
        std::set<std::size_t> over = run.linesFailing(Failure::TimeLimit);
        lines.insert(over.begin(), over.end());
    }
    return lines;
}

ExerciseResult Grader::overBudget(std::size_t index) const {
    return verdictOf(key_.exercises[index], AnswerVerdict::OverTime,
                     msg::fill(m::kSubmissionBudget, secondsText(budgets_.submission)));
}

namespace {

// What the feedback says of a name the submission stored more than once
// with no CLOSE between: which line counts, how to replace it, and a later
// line whose result looks like the answer to another exercise.
std::string storedTwice(const std::string& name, std::size_t counted, const ProgramRun& run,
                        const std::vector<std::pair<std::string, const Relation*>>& others) {
    const Program& program = run.program();
    std::string text;
    for (std::size_t line : run.storesOf(name)) {
        // The first store is the one that counts, so only lines after it are told as repeats.
        if (line <= counted) {
            continue;
        }
        text += msg::fill(m::kStoredAgain, LineText(program.numberOf(line)), name,
                          lineText(program.numberOf(counted)), name, name,
                          lineText(program.numberOf(line)));
        if (std::optional<Relation> stored = run.storedBy(line)) {
            for (const auto& [exercise, expected] : others) {
                // The first other exercise whose attribute names match is mentioned and the search
                // ends, so each repeated line gets at most one such hint.
                if (sameAttributeNames(*stored, *expected)) {
                    text += msg::fill(m::kTwoExercises, LineText(program.numberOf(line)), exercise,
                                      name, exercise);
                    break;
                }
            }
        }
    }
    return text;
}

}  // namespace

// The checks run from cheap to costly and the first that fails decides: submission budget, missing
// answer, failed evaluation, answer budget, operator rules, the key's databases, then random ones.
// `index` must be that of an exercise in the key.
ExerciseResult Grader::grade(std::size_t index, Runs& runs, const Limits& given) const {
    const Exercise& exercise = key_.exercises[index];
    // The submission's lines read in the exercise's algebra.
    Limits limits = given;
    // Settled before any run is asked for, because the algebra is part of the key under which
    // runOn() stores runs.
    limits.algebra = exercise.algebra ? exercise.algebra : options_.limits.algebra;
    const Prepared& prepared = *prepared_[index];
    const Plan& plan = runs.plan();
    // The deadline is a point on the process's own processor clock, not a duration; 0 means there
    // is none.
    if (limits.deadline > 0 && processSeconds() >= limits.deadline) {
        return overBudget(index);
    }
    std::vector<Evaluation> answers;
    for (std::size_t d : prepared.databases) {
        const ProgramRun& run = runOn(d, runs, limits);
        if (run.cutShort()) {
            return overBudget(index);
        }
        // Added in the order of prepared.databases, so answers[d] lines up with
        // prepared.runs[a][d] in the comparisons below.
        answers.push_back(run.shown(exercise.name));
    }
    const ProgramRun& firstRun = runOn(prepared.databases.front(), runs, limits);
    const Program& program = plan.program;
    const Evaluation& first = answers.front();

    // Judged on the first database alone. A statement that was tried and failed is not missing: it
    // goes on to the failures below.
    if (!first.storedAt() && !first.attempted()) {
        std::string text = msg::fill(m::kMissingStore, exercise.name, exercise.name);
        std::vector<std::size_t> stores = firstRun.storesOf(exercise.name);
        std::vector<std::size_t> closes = firstRun.closesOf(exercise.name);
        if (!stores.empty() && !closes.empty()) {
            std::size_t close = closes.back();
            std::size_t stored = stores.back();
            text += msg::fill(m::kClosedAfter, LineText(program.numberOf(stored)), exercise.name,
                              lineText(program.numberOf(close)));
        }
        for (const PassedLine& line : plan.passed) {
            // A passed-over line that begins with the exercise's name was probably meant as its
            // answer, so the student is told why it did not count.
            if (firstToken(line.text) == exercise.name) {
                text += line.why == PassedOver::NoSemicolon
                            ? msg::fill(m::kLooksLikeNoSemicolon, LineText(line.number))
                            : msg::fill(m::kLooksLikeNoStatement, LineText(line.number),
                                        m::kWhatAStatementIs);
            }
        }
        for (const auto& [name, number] : plan.storedAfterExit) {
            if (name == exercise.name) {
                text += msg::fill(m::kAfterExit, LineText(number), exercise.name,
                                  lineText(*plan.exitLine));
            }
        }
        return verdictOf(exercise, AnswerVerdict::Missing, text);
    }

    // An index into the program, as are the other lines here; numberOf() turns it into the line
    // number of the submission.
    std::size_t answerLine = first.storedAt() ? *first.storedAt() : first.failedLine();
    std::string shown =
        msg::fill(m::kYourStatementAt, program.numberOf(answerLine), program.lines[answerLine]);

    // The feedback ends with what concerns the name itself.
    std::string twice;
    if (first.storedAt()) {
        std::vector<std::pair<std::string, const Relation*>> others;
        for (std::size_t e = 0; e < key_.exercises.size(); ++e) {
            const Prepared& other = *prepared_[e];
            // Only exercises on the same first database with other attribute names qualify. If the
            // names were the same, a second store could as well be another try at this exercise.
            if (e != index && other.databases.front() == prepared.databases.front() &&
                !sameAttributeNames(other.runs.front().front().answer(),
                                    prepared.runs.front().front().answer())) {
                others.emplace_back(key_.exercises[e].name, &other.runs.front().front().answer());
            }
        }
        twice = storedTwice(exercise.name, *first.storedAt(), firstRun, others);
        if (!twice.empty()) {
            twice = "\n" + twice;
        }
    }
    // Every verdict from here on ends with the note on repeated stores, except those that come
    // from overBudget().
    auto result = [&](AnswerVerdict verdict, std::string text) {
        return verdictOf(exercise, verdict, std::move(text) + twice);
    };

    CheckOptions options = optionsFor(exercise, limits);
    double charged = 0;
    for (std::size_t d = 0; d < answers.size(); ++d) {
        const Evaluation& run = answers[d];
        charged += run.seconds();
        Failure failure = run.failure();
        std::size_t failed = run.failedLine();
        // The shared run used the longest limit in the key, so this exercise's own limit is
        // applied here. At a limit of 5 in a key that allows 30 elsewhere, a line that took 12
        // seconds ran to its end but is over time for this answer.
        if (failure == Failure::None && run.slowestSeconds() > options.limits.seconds) {
            failure = Failure::TimeLimit;
            failed = run.slowestLine();
        }
        // The line at fault may be an earlier statement that the answer reads; it is then quoted
        // too, and the message speaks of that statement instead of the answer.
        std::string where =
            failed == answerLine
                ? std::string()
                : msg::fill(m::kReadsWhat, program.numberOf(failed), program.lines[failed]);
        std::string_view it = where.empty() ? m::kIt : m::kThatStatement;
        switch (failure) {
            case Failure::None:
                // Goes on to the next database, so the first database with a failure decides the
                // verdict.
                continue;
            case Failure::NotEvaluable:
                return result(AnswerVerdict::NotEvaluable,
                              shown + std::string(m::kCannotEvaluate) +
                                  indented(run.explainFailure(false), "  "));
            case Failure::TimeLimit:
                return result(AnswerVerdict::OverTime,
                              shown + where +
                                  msg::fill(m::kOverTime, it, secondsText(options.limits.seconds)));
            case Failure::MemoryLimit:
                return result(AnswerVerdict::OverMemory,
                              shown + where + std::string(it) + std::string(m::kOverMemory));
            case Failure::Budget:
                return overBudget(index);
            case Failure::Stopped:
                return result(AnswerVerdict::Stopped,
                              shown + where + msg::fill(m::kStoppedGrading, it));
        }
    }
    if (budgets_.answer > 0) {
        // The charge is the time measured for the answer's statements, not the time since grade()
        // began. An exercise that finds its run already made is charged the same as the one that
        // caused it.
        if (charged > budgets_.answer) {
            return result(AnswerVerdict::OverTime,
                          shown + msg::fill(m::kAnswerBudget, secondsText(budgets_.answer)));
        }
        // What is left of the budget becomes a deadline for the checking. With a budget of 20, 6
        // charged and the clock at 50, it is 64; a submission deadline of 60 would stay, being
        // earlier.
        double deadline = processSeconds() + budgets_.answer - charged;
        if (options.limits.deadline <= 0 || deadline < options.limits.deadline) {
            options.limits.deadline = deadline;
        }
    }

    const std::set<Form>& used = first.forms();
    std::set<Form> missing;
    std::set<Form> forbidden;
    // Both algorithms need sorted ranges, which std::set provides. If A and B are required and B
    // and C were used, A is missing.
    std::set_difference(exercise.mustUse.begin(), exercise.mustUse.end(), used.begin(), used.end(),
                        std::inserter(missing, missing.end()));
    std::set_intersection(exercise.mustNotUse.begin(), exercise.mustNotUse.end(), used.begin(),
                          used.end(), std::inserter(forbidden, forbidden.end()));
    if (!missing.empty() || !forbidden.empty()) {
        std::string text = shown;
        if (!missing.empty()) {
            msg::appendFilled(text, m::kMustUse, formsText(missing));
        }
        if (!forbidden.empty()) {
            msg::appendFilled(text, m::kMustNotUse, formsText(forbidden));
        }
        // Comes before any comparison, so an answer with the right result still scores nothing
        // when it breaks a rule.
        return result(AnswerVerdict::BreaksRule, text);
    }

    // Whether two results agree: the same, or with `attribute_order = "any"`
    // the same attributes in another order holding the same tuples.
    bool reordered = false;
    auto agree = [&](const Relation& answer, const Relation& expected) {
        Comparison c = compareResults(answer, expected, options.asSets);
        // Another attribute order passes only when the exercise allows it and the tuples agree
        // once reordered; `reordered` then makes the feedback mention it.
        if (c.agreement == Agreement::OtherOrder && c.sameInOrder && exercise.anyOrder) {
            reordered = true;
            return true;
        }
        return c.agreement == Agreement::Same;
    };
    // The accepted answer that agrees on the most databases, the first of
    // those; the answer is right when one agrees on all of them.
    std::size_t best = 0;
    std::size_t bestAgreeing = 0;
    std::vector<std::size_t> agreeingEverywhere;
    for (std::size_t a = 0; a < prepared.runs.size(); ++a) {
        std::size_t agreeing = 0;
        for (std::size_t d = 0; d < answers.size(); ++d) {
            agreeing += agree(answers[d].answer(), prepared.runs[a][d].answer()) ? 1 : 0;
        }
        if (agreeing == answers.size()) {
            agreeingEverywhere.push_back(a);
        }
        // The strict comparison keeps the earliest of equals: counts of 1, 2, 2 choose index 1.
        // When no answer agrees anywhere, index 0 stays.
        if (agreeing > bestAgreeing) {
            best = a;
            bestAgreeing = agreeing;
        }
    }
    std::string order;
    if (reordered) {
        order = msg::fill(m::kOtherOrderAccepted, attributeList(first.answer()),
                          attributeList(prepared.runs.front().front().answer()));
    }
    Style plain;
    if (!agreeingEverywhere.empty()) {
        if (options.search == 0) {
            return result(AnswerVerdict::Correct, std::string(m::kCorrect) + order);
        }
        std::optional<CheckResult> told;
        for (std::size_t a : agreeingEverywhere) {
            CheckResult checked = check(first, prepared.runs[a].front(),
                                        databases_[prepared.databases.front()], options);
            // One accepted answer that survives the random databases is enough, so a
            // counterexample against one of them does not settle the matter while others remain.
            if (!checked.counterexample) {
                return result(AnswerVerdict::Correct,
                              msg::fill(m::kCorrectSearched, checked.searched) + order);
            }
            // The first counterexample is kept for the feedback. It is surely set after the loop,
            // since the list is not empty and each round either returns or reaches this line.
            if (!told) {
                told = std::move(checked);
            }
        }
        return result(AnswerVerdict::Different, shown +
                                                    describeCheck(*told, gradingLabels(), plain) +
                                                    notesOn(first, m::kYourStatements, plain));
    }
    std::size_t d = 0;
    // Finds the first database where the closest answer disagrees. One must exist, as no answer
    // agreed on all, so the last needs no comparison: with three databases and agreement on the
    // first two, d ends at 2.
    while (d + 1 < answers.size() && agree(answers[d].answer(), prepared.runs[best][d].answer())) {
        ++d;
    }
    // A difference on one of the key's databases is already known, so no random ones are needed to
    // show it.
    options.search = 0;
    CheckResult checked =
        check(answers[d], prepared.runs[best][d], databases_[prepared.databases[d]], options);
    std::string text = shown;
    // With a single database there is nothing to tell apart, so its name is left out.
    if (prepared.databases.size() > 1) {
        text +=
            std::string(m::kOnDatabase) + key_.shownName(scripts_[prepared.databases[d]]) + ":\n";
    }
    return result(AnswerVerdict::Different, text + describeCheck(checked, gradingLabels(), plain) +
                                                notesOn(answers[d], m::kYourStatements, plain));
}
