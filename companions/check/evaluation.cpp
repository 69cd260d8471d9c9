// Evaluating programs and their answers; see evaluation.h.
#include "companions/check/evaluation.h"

#include <time.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "companions/check/line_explanation.h"
#include "companions/check/statement_kind.h"
#include "companions/check/time_limit.h"
#include "language/condition.h"
#include "language/token_list.h"
#include "shell/quiet_replay.h"

namespace {

// A relation a line stored, as the lines after it find it: the line that
// stored it, the lines that changed it since (INSERT, UPDATE, DELETE act on
// every relation of their name), and the CLOSE of the name before it, which
// a replay of some lines must run too, so that the lookups find it and not
// an older relation of the name.
struct Stored {
    std::size_t line;
    std::vector<std::size_t> changes;
    std::optional<std::size_t> closeBefore;
};

}  // namespace

// One line of a run: how it ran and what its evaluation did.
struct LineRecord {
    StatementKind kind;
    LineOutcome outcome;
    Failure failure = Failure::None;
    bool ran = false;  // it was run (not skipped)
    double seconds = 0;
    std::vector<std::string> namesRead;     // operands that named a relation
    std::vector<std::string> namesMissing;  // tokens where a form ended empty
    std::set<Form> forms;
    std::vector<Literal> literals;
    // Counted apart from conditionsChose: a condition that started and never chose its tuples
    // shows as a difference of the two, which failureOf takes for a failure.
    std::size_t conditionsStarted = 0;
    std::size_t conditionsChose = 0;
    // The lines whose relations this line read, and the relations of the
    // database it read.
    std::vector<std::size_t> needs;
    std::vector<std::string> databaseRead;
    std::optional<std::size_t> stored;  // the index in RunRecord::stored of what it stored
    // The explanation, kept as text for a line that failed or has notes.
    bool noted = false;
    // Rendered both ways while the line's explanation still exists, as it is gone by the time an
    // Evaluation asks for text.
    std::string plain;
    std::string coloured;
};

// Shared by a ProgramRun and the Evaluations made from it, so that either may outlive the other.
// Lines are named by their index in the program, stored relations by their index in `stored`,
// which only grows: a CLOSE takes them out of `live`, not out of `stored`, so the indices stay
// good.
struct RunRecord {
    Program program;
    std::unique_ptr<DBEngine> engine;
    std::vector<LineRecord> lines;
    std::vector<Stored> stored;
    // Per name: what is stored under it, oldest first; the lines that were to
    // store it and failed; the CLOSE lines of it.
    std::unordered_map<std::string, std::vector<std::size_t>> live;
    std::unordered_map<std::string, std::vector<std::size_t>> attempts;
    std::unordered_map<std::string, std::vector<std::size_t>> closes;
    std::vector<std::string> databaseNames;  // the relations of the database
    // Set once the deadline has passed or cut a line short; the lines after that are marked
    // Failure::Budget and not run.
    bool cutShort = false;

    bool inDatabase(const std::string& name) const {
        return std::find(databaseNames.begin(), databaseNames.end(), name) != databaseNames.end();
    }
    // The lines a read of `stored[s]` before line `before` depends on.
    void addLinesOf(std::size_t s, std::size_t before, std::vector<std::size_t>& into) const {
        const Stored& relation = stored[s];
        into.push_back(relation.line);
        for (std::size_t change : relation.changes) {
            if (change < before) {
                into.push_back(change);
            }
        }
        if (relation.closeBefore) {
            into.push_back(*relation.closeBefore);
        }
    }
};

namespace {

// Records what one line's evaluation does, and hands every report on to the
// explainer.
class Recorder final : public EvaluationObserver {
  public:
    Recorder(LineRecord& run, EvaluationObserver& next) : run_(run), next_(next) {}

    void entered(std::string_view token) override { next_.entered(token); }
    void recognised(Form form, std::string_view token) override {
        run_.forms.insert(form);
        next_.recognised(form, token);
    }
    void listRead(TokenList list) override { next_.listRead(list); }
    void nameTaken(std::string_view token) override { next_.nameTaken(token); }
    void operandNamed(std::string_view token, const Relation& relation) override {
        run_.namesRead.emplace_back(token);
        next_.operandNamed(token, relation);
    }
    void endedEmpty(Ending why, std::string_view token) override {
        run_.namesMissing.emplace_back(token);
        next_.endedEmpty(why, token);
    }
    void left(const Relation& result, TokenList tokensLeft) override {
        next_.left(result, tokensLeft);
    }
    void conditionStarted(TokenList tokens, const Relation& relation) override {
        ++run_.conditionsStarted;
        std::string_view value = tokens.at(2);
        int left = relation.attributeIndex(tokens.at(0));
        if (left >= 0 && value.starts_with('"')) {
            run_.literals.push_back(
                {std::string(tokens.at(0)),
                 typeWord(relation.attributeList()[static_cast<std::size_t>(left)]),
                 std::string(literalText(value))});
        }
        next_.conditionStarted(tokens, relation);
    }
    void conditionChose(std::size_t tuples) override {
        ++run_.conditionsChose;
        next_.conditionChose(tuples);
    }
    void readingStopped(Wanted wanted, std::string_view token) override {
        next_.readingStopped(wanted, token);
    }
    void valueRefused(std::string_view token, const Attribute* from,
                      const Attribute& into) override {
        next_.valueRefused(token, from, into);
    }

  private:
    LineRecord& run_;
    EvaluationObserver& next_;
};

// Watches the line the runner is about to dispatch: its explanation is made
// on the line as the command log stores it, and lives while the line runs.
class Watcher final : public LineListener {
  public:
    // Has to come before runLine: while run_ is null `starting` builds nothing and the line would
    // go unobserved.
    void watch(LineRecord* run, DBEngine* engine) {
        run_ = run;
        engine_ = engine;
    }
    // After the line: its explanation, no longer observing.
    std::unique_ptr<LineExplanation> stop() {
        // Taken down in the reverse of how `starting` built them: the observation uses the
        // recorder, which uses the explanation's observer. Moving the explanation out leaves
        // explanation_ null, so the next watched line gets its own.
        observing_.reset();
        recorder_.reset();
        run_ = nullptr;
        return std::move(explanation_);
    }
    bool starting(std::string_view line) override {
        if (run_ != nullptr && !explanation_) {
            explanation_ = std::make_unique<LineExplanation>(line, *engine_);
            recorder_ = std::make_unique<Recorder>(*run_, explanation_->observer());
            observing_.emplace(*engine_, *recorder_);
        }
        return true;
    }

  private:
    LineRecord* run_ = nullptr;
    DBEngine* engine_ = nullptr;
    // These three are declared in this order so that they are destroyed in the opposite one, each
    // before what it refers to.
    std::unique_ptr<LineExplanation> explanation_;
    std::unique_ptr<Recorder> recorder_;
    std::optional<ObservedEvaluation> observing_;
};

RunSettings settingsOfAScript(LineListener* listener) {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::EndRun;
    settings.listener = listener;
    return settings;
}

// How a line that has run counts: what stops an answer, from how the line
// ended and from what its evaluation met.
Failure failureOf(const LineRecord& run, bool expired, bool budget) {
    const LineOutcome& outcome = run.outcome;
    switch (outcome.end) {
        case LineEnd::Ran:
            // A line can run to its end and still give no answer: an error was reported, an
            // operand's name was not found, or a condition never chose. With 2 conditions started
            // and 1 chosen, the line counts as not evaluable.
            if (outcome.reported || !run.namesMissing.empty() ||
                run.conditionsStarted > run.conditionsChose) {
                return Failure::NotEvaluable;
            }
            return Failure::None;
        case LineEnd::Interrupted:
            // An interruption that the time limit did not cause counts as a plain failure;
            // otherwise `budget` tells whether the deadline or the line's own limit was the
            // nearer.
            if (!expired) {
                return Failure::NotEvaluable;
            }
            return budget ? Failure::Budget : Failure::TimeLimit;
        case LineEnd::OutOfMemory:
            return Failure::MemoryLimit;
        default:
            return Failure::NotEvaluable;
    }
}

void addUnique(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

// What line `i` did to the catalogue, now that it has run: what it stored,
// changed or closed, and what the lookups of the names it read found.
void settleLine(RunRecord& record, std::size_t i, std::size_t countBefore) {
    LineRecord& line = record.lines[i];
    for (const std::string& name : line.namesRead) {
        if (record.inDatabase(name)) {
            // The database's relations are older than anything a line stores.
            addUnique(line.databaseRead, name);
        } else if (auto found = record.live.find(name);
                   found != record.live.end() && !found->second.empty()) {
            record.addLinesOf(found->second.front(), i, line.needs);
        }
    }
    for (const std::string& name : line.namesMissing) {
        // A name the lookup missed: the failure of the line that was to store
        // it, if one was, explains it.
        if (auto tried = record.attempts.find(name);
            tried != record.attempts.end() && !tried->second.empty()) {
            // back() is the latest failed attempt. Through this link the closure reaches that
            // line, and settle, which goes in ascending order, reports its failure rather than
            // this one's.
            line.needs.push_back(tried->second.back());
        }
    }
    const std::string& name = line.kind.name;
    switch (line.kind.kind) {
        case LineKind::Query:
        case LineKind::Create: {
            // Whether the line stored is judged by the count of relations of the name, not by how
            // the line ended: going from 1 to 2 means it stored one. A line that did not run
            // counts 0 and lands among the attempts.
            std::size_t countAfter = line.ran ? record.engine->relationsNamed(name).size() : 0;
            if (line.ran && countAfter > countBefore) {
                Stored stored{i, {}, std::nullopt};
                if (auto closed = record.closes.find(name);
                    closed != record.closes.end() && !closed->second.empty()) {
                    stored.closeBefore = closed->second.back();
                }
                // The index is read before the push_back below, which is what gives the relation
                // that place; `live` gets the same number.
                line.stored = record.stored.size();
                record.live[name].push_back(record.stored.size());
                record.stored.push_back(std::move(stored));
            } else {
                record.attempts[name].push_back(i);
            }
            break;
        }
        case LineKind::Change:
            if (line.ran) {
                // The change reaches every relation of the name still live, so each of them
                // depends on it, whichever a later line reads.
                for (std::size_t s : record.live[name]) {
                    record.stored[s].changes.push_back(i);
                }
            }
            break;
        case LineKind::Close:
            if (line.ran && line.outcome.end == LineEnd::Ran) {
                record.live[name].clear();
                record.closes[name].push_back(i);
            }
            break;
        default:
            break;
    }
}

}  // namespace

double processSeconds() {
    // Processor time of the whole process, not time of the clock: waiting costs nothing, and a
    // deadline has to be given in the same measure. 3 s and 250000000 ns give 3.25.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string typeWord(const Attribute& attribute) {
    const std::string& type = attribute.typeRef();
    return type.substr(0, type.find('('));
}

std::string targetOf(std::string_view line) {
    return std::string(TokenList(line).front());
}

ProgramRun::ProgramRun(const Program& program, const Database& database, const Limits& limits,
                       const std::map<std::size_t, Failure>& skip)
    : record_(std::make_shared<RunRecord>()) {
    RunRecord& record = *record_;
    record.program = program;
    for (const Relation& relation : database.relations) {
        addUnique(record.databaseNames, relation.nameRef());
    }
    Watcher watcher;
    // The engine's settings point to the watcher, which is local to this constructor while the
    // engine lives on in the record; the constructor's last line therefore clears that pointer.
    record.engine = std::make_unique<DBEngine>(settingsOfAScript(&watcher));
    DBEngine& engine = *record.engine;
    fill(engine, database);
    if (limits.algebra) {
        // After fill, which puts the database's own algebra in force; the other way round the
        // choice in `limits` could be overwritten.
        engine.setAlgebra(*limits.algebra);
    }
    QuietOutput quiet;
    // Sized once, before the loop: the watcher and the recorder refer to elements of this vector,
    // which growing it could move.
    record.lines.resize(program.lines.size());
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        LineRecord& run = record.lines[i];
        run.kind = kindOf(program.lines[i]);
        std::size_t countBefore = engine.relationsNamed(run.kind.name).size();
        double seconds = limits.seconds;
        bool budgetFirst = false;
        // With 5 s for a line and 3 s left to the deadline, the line gets 3, and budgetFirst marks
        // that running out is the budget's doing; with 8 s left it keeps its 5. A line limit of 0
        // means whatever is left, and a deadline of 0 means there is none.
        if (limits.deadline > 0) {
            double left = limits.deadline - processSeconds();
            if (left <= 0 || record.cutShort) {
                record.cutShort = true;
                run.failure = Failure::Budget;
                // A line that is not run is settled too, so that what it was to store is listed
                // among the attempts and a later look for the name leads back to it.
                settleLine(record, i, countBefore);
                continue;
            }
            if (seconds <= 0 || left < seconds) {
                seconds = left;
                budgetFirst = true;
            }
        }
        if (auto skipped = skip.find(i); skipped != skip.end()) {
            run.failure = skipped->second;
            settleLine(record, i, countBefore);
            continue;
        }
        if (limits.beforeEvaluatedLine) {
            limits.beforeEvaluatedLine(i);
        } else if (limits.beforeLine) {
            limits.beforeLine();
        }
        watcher.watch(&run, &engine);
        bool expired = false;
        double started = processSeconds();
        {
            // The block confines the limit to runLine; expired() has to be asked before the limit
            // is destroyed at its end.
            TimeLimit limit(seconds);
            run.outcome = runLine(program.lines[i], engine);
            expired = limit.expired();
        }
        run.seconds = processSeconds() - started;
        // Stops the observation before finish, so that what finish does with the engine is not
        // recorded as the line's.
        std::unique_ptr<LineExplanation> explanation = watcher.stop();
        run.ran = true;
        run.failure = failureOf(run, expired, budgetFirst);
        if (run.failure == Failure::Budget) {
            record.cutShort = true;
        }
        if (explanation) {
            explanation->finish(run.outcome, engine);
            run.noted = explanation->noted();
            if (run.noted || run.failure != Failure::None) {
                run.plain = explanation->render(false);
                run.coloured = explanation->render(true);
            }
        }
        settleLine(record, i, countBefore);
    }
    engine.settings().listener = nullptr;
}

const Program& ProgramRun::program() const {
    return record_->program;
}

Failure ProgramRun::failureAt(std::size_t i) const {
    return record_->lines[i].failure;
}

double ProgramRun::secondsAt(std::size_t i) const {
    return record_->lines[i].seconds;
}

std::set<std::size_t> ProgramRun::linesFailing(Failure failure) const {
    std::set<std::size_t> lines;
    for (std::size_t i = 0; i < record_->lines.size(); ++i) {
        if (record_->lines[i].failure == failure) {
            lines.insert(i);
        }
    }
    return lines;
}

bool ProgramRun::cutShort() const {
    return record_->cutShort;
}

std::vector<std::size_t> ProgramRun::storesOf(const std::string& name) const {
    std::vector<std::size_t> lines;
    for (const Stored& stored : record_->stored) {
        if (record_->lines[stored.line].kind.name == name) {
            lines.push_back(stored.line);
        }
    }
    return lines;
}

std::vector<std::size_t> ProgramRun::closesOf(const std::string& name) const {
    auto found = record_->closes.find(name);
    return found == record_->closes.end() ? std::vector<std::size_t>() : found->second;
}

// Gives the relation as it stands after the whole run, with later changes in it; nullopt when the
// line stored nothing or a CLOSE has removed it since.
std::optional<Relation> ProgramRun::storedBy(std::size_t i) const {
    const LineRecord& line = record_->lines[i];
    if (!line.stored) {
        return std::nullopt;
    }
    // The relations of the name, oldest first, are what the lines stored
    // under it that no CLOSE took away since.
    const std::vector<std::size_t>& live = record_->live.at(line.kind.name);
    std::vector<Relation*> named = record_->engine->relationsNamed(line.kind.name);
    std::size_t older = record_->inDatabase(line.kind.name) ? 1 : 0;
    for (std::size_t k = 0; k < live.size(); ++k) {
        // Positions in `live` match those in `named`, shifted by one when the database has the
        // name. With no such relation, live {0, 2} and a stored index of 2, k is 1 and named[1] is
        // copied.
        if (live[k] == *line.stored && older + k < named.size()) {
            return *named[older + k];
        }
    }
    return std::nullopt;
}

namespace {

// Everything the lines in `start` depend on, they included, ascending.
std::vector<std::size_t> closure(const RunRecord& record, std::vector<std::size_t> work) {
    std::set<std::size_t> depends;
    while (!work.empty()) {
        std::size_t i = work.back();
        work.pop_back();
        if (!depends.insert(i).second) {
            continue;
        }
        const LineRecord& line = record.lines[i];
        work.insert(work.end(), line.needs.begin(), line.needs.end());
    }
    return {depends.begin(), depends.end()};
}

}  // namespace

// Fills in what shown and lastLine leave open, working from the dependencies they have set;
// answer_ has to be set before the call too.
void ProgramRun::settle(Evaluation& evaluation) const {
    const RunRecord& record = *record_;
    for (std::size_t i : evaluation.dependencies_) {
        const LineRecord& line = record.lines[i];
        // Dependencies ascend, so the earliest failed line is the one kept, the cause rather than
        // what followed from it.
        if (evaluation.failure_ == Failure::None && line.failure != Failure::None) {
            evaluation.failure_ = line.failure;
            evaluation.failedLine_ = i;
        }
        evaluation.forms_.insert(line.forms.begin(), line.forms.end());
        evaluation.literals_.insert(evaluation.literals_.end(), line.literals.begin(),
                                    line.literals.end());
        evaluation.seconds_ += line.seconds;
        if (line.seconds > evaluation.slowestSeconds_) {
            evaluation.slowestSeconds_ = line.seconds;
            evaluation.slowest_ = i;
        }
        for (const std::string& name : line.databaseRead) {
            addUnique(evaluation.relationsRead_, name);
        }
    }
    // Runs over the whole program, not only the dependencies, and keeps the names the answer does
    // not read; it needs relationsRead_ complete, so it comes second.
    for (const LineRecord& line : record.lines) {
        for (const std::string& name : line.databaseRead) {
            if (std::find(evaluation.relationsRead_.begin(), evaluation.relationsRead_.end(),
                          name) == evaluation.relationsRead_.end()) {
                addUnique(evaluation.relationsAlsoRead_, name);
            }
        }
    }
    if (evaluation.failure_ == Failure::None && !evaluation.answer_) {
        evaluation.failure_ = Failure::NotEvaluable;
        evaluation.failedLine_ =
            evaluation.dependencies_.empty() ? 0 : evaluation.dependencies_.back();
    }
}

// Starts from the oldest live relation of the name, the one a lookup finds. If none is live, the
// latest failed attempt stands in, so that settle has a line whose failure it can report.
Evaluation ProgramRun::shown(const std::string& name) const {
    const RunRecord& record = *record_;
    Evaluation evaluation;
    evaluation.record_ = record_;
    evaluation.answerName_ = name;
    evaluation.oldest_ = true;
    std::vector<std::size_t> start;
    auto live = record.live.find(name);
    if (live != record.live.end() && !live->second.empty()) {
        record.addLinesOf(live->second.front(), record.lines.size(), start);
        evaluation.storedAt_ = record.stored[live->second.front()].line;
    } else if (auto tried = record.attempts.find(name);
               tried != record.attempts.end() && !tried->second.empty()) {
        start.push_back(tried->second.back());
        evaluation.attempted_ = true;
    }
    evaluation.dependencies_ = closure(record, start);
    if (evaluation.storedAt_) {
        if (const Relation* relation = record.engine->findRelation(name)) {
            evaluation.answer_ = *relation;
        }
    }
    settle(evaluation);
    return evaluation;
}

// Unlike shown, takes the newest relation of the name, the one the last line has just added, even
// when an older one would hide it from a lookup. A last line that stored nothing becomes its own
// starting point, so its failure is found.
Evaluation ProgramRun::lastLine() const {
    const RunRecord& record = *record_;
    Evaluation evaluation;
    evaluation.record_ = record_;
    std::vector<std::size_t> start;
    if (!record.lines.empty()) {
        std::size_t last = record.lines.size() - 1;
        const LineRecord& line = record.lines[last];
        evaluation.answerName_ = line.kind.name;
        if (line.stored) {
            record.addLinesOf(*line.stored, record.lines.size(), start);
            evaluation.storedAt_ = last;
            std::vector<Relation*> named = record.engine->relationsNamed(line.kind.name);
            if (!named.empty()) {
                evaluation.answer_ = *named.back();
            }
        } else {
            start.push_back(last);
            evaluation.attempted_ = true;
        }
    }
    evaluation.dependencies_ = closure(record, start);
    settle(evaluation);
    return evaluation;
}

const Program& Evaluation::program() const {
    return record_->program;
}

std::string Evaluation::explainFailure(bool colour) const {
    if (failedLine_ >= record_->lines.size()) {
        return {};
    }
    const LineRecord& line = record_->lines[failedLine_];
    return colour ? line.coloured : line.plain;
}

std::string Evaluation::notes(bool colour) const {
    std::string text;
    for (std::size_t i : dependencies_) {
        const LineRecord& line = record_->lines[i];
        if (line.noted) {
            text += colour ? line.coloured : line.plain;
        }
    }
    return text;
}

// Runs just the dependencies again, in ascending order, on the database given and without
// explanations, so a try costs less than a full ProgramRun. The result is nullopt both when a line
// fails and when time runs out; the caller is not told which.
std::optional<Relation> evaluateQuickly(const Evaluation& evaluation, const Database& database,
                                        const Limits& limits) {
    const std::vector<std::size_t>& lines = evaluation.dependencies();
    if (lines.empty()) {
        return std::nullopt;
    }
    const Program& program = evaluation.program();
    DBEngine engine(settingsOfAScript(nullptr));
    fill(engine, database);
    if (limits.algebra) {
        engine.setAlgebra(*limits.algebra);
    }
    QuietOutput quiet;
    for (std::size_t i : lines) {
        double seconds = limits.seconds;
        if (limits.deadline > 0) {
            double left = limits.deadline - processSeconds();
            if (left <= 0) {
                return std::nullopt;
            }
            seconds = seconds <= 0 ? left : std::min(seconds, left);
        }
        if (limits.beforeLine) {
            limits.beforeLine();
        }
        LineOutcome outcome;
        {
            TimeLimit limit(seconds);
            outcome = runLine(program.lines[i], engine);
        }
        if (outcome.end != LineEnd::Ran || outcome.reported) {
            return std::nullopt;
        }
    }
    // The same choice as when the Evaluation was made: the oldest of the name for shown, the
    // newest for lastLine.
    if (evaluation.oldestOfName()) {
        const Relation* found = engine.findRelation(evaluation.answerName());
        return found == nullptr ? std::nullopt : std::optional<Relation>(*found);
    }
    std::vector<Relation*> named = engine.relationsNamed(evaluation.answerName());
    if (named.empty()) {
        return std::nullopt;
    }
    // Returned by value, as the engine that holds the relation ends with this call.
    return *named.back();
}
