// Evaluating answers; see evaluation.h.
#include "companions/check/evaluation.h"

#include <algorithm>
#include <utility>

#include "companions/check/line_explanation.h"
#include "companions/check/time_limit.h"
#include "language/condition.h"
#include "language/token_list.h"
#include "shell/quiet_replay.h"

// One line of an Evaluation: how it ran and what its evaluation did.
struct EvaluatedLine {
    std::string target;
    LineOutcome outcome;
    Failure failure = Failure::None;
    bool ran = false;                    // it was run (not skipped)
    bool stored = false;                 // it ran to its end and stored a relation under `target`
    std::vector<std::string> namesRead;  // operands that named a relation
    std::vector<std::string> namesMissing;  // tokens where a form ended empty
    std::set<Form> forms;
    std::vector<Literal> literals;
    std::size_t conditionsStarted = 0;
    std::size_t conditionsChose = 0;
    std::unique_ptr<LineExplanation> explanation;
    std::unique_ptr<EvaluationObserver> recorder;
};

namespace {

// Records what one line's evaluation does, and hands every report on to the
// explainer.
class Recorder final : public EvaluationObserver {
  public:
    Recorder(EvaluatedLine& run, EvaluationObserver& next) : run_(run), next_(next) {}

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
    EvaluatedLine& run_;
    EvaluationObserver& next_;
};

// Watches the line the runner is about to dispatch: its explanation is made
// on the line as the command log stores it.
class Watcher final : public LineListener {
  public:
    void watch(EvaluatedLine* run, DBEngine* engine) {
        run_ = run;
        engine_ = engine;
    }
    void stop() {
        observing_.reset();
        run_ = nullptr;
    }
    bool starting(std::string_view line) override {
        if (run_ != nullptr && !run_->explanation) {
            run_->explanation = std::make_unique<LineExplanation>(line, *engine_);
            run_->recorder = std::make_unique<Recorder>(*run_, run_->explanation->observer());
            observing_.emplace(*engine_, *run_->recorder);
        }
        return true;
    }

  private:
    EvaluatedLine* run_ = nullptr;
    DBEngine* engine_ = nullptr;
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
Failure failureOf(const EvaluatedLine& run, bool expired) {
    const LineOutcome& outcome = run.outcome;
    switch (outcome.end) {
        case LineEnd::Ran:
            if (outcome.reported || !run.namesMissing.empty() ||
                run.conditionsStarted > run.conditionsChose) {
                return Failure::NotEvaluable;
            }
            return Failure::None;
        case LineEnd::Interrupted:
            return expired ? Failure::TimeLimit : Failure::NotEvaluable;
        case LineEnd::OutOfMemory:
            return Failure::MemoryLimit;
        default:
            return Failure::NotEvaluable;
    }
}

const Relation* storedUnder(DBEngine& engine, const std::string& target) {
    std::vector<Relation*> named = engine.relationsNamed(target);
    return named.empty() ? nullptr : named.back();
}

}  // namespace

std::string typeWord(const Attribute& attribute) {
    const std::string& type = attribute.typeRef();
    return type.substr(0, type.find('('));
}

std::string targetOf(std::string_view line) {
    return std::string(TokenList(line).front());
}

Evaluation::Evaluation(const Program& program, const Database& database, const Limits& limits,
                       const std::set<std::size_t>& skip) {
    Watcher watcher;
    engine_ = std::make_unique<DBEngine>(settingsOfAScript(&watcher));
    fill(*engine_, database);
    if (limits.algebra) {
        engine_->setAlgebra(*limits.algebra);
    }
    QuietOutput quiet;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        runs_.push_back(std::make_unique<EvaluatedLine>());
        EvaluatedLine& run = *runs_.back();
        run.target = targetOf(program.lines[i]);
        if (skip.count(i) != 0) {
            run.failure = Failure::TimeLimit;
            continue;
        }
        if (limits.beforeEvaluatedLine) {
            limits.beforeEvaluatedLine(i);
        } else if (limits.beforeLine) {
            limits.beforeLine();
        }
        watcher.watch(&run, engine_.get());
        bool expired = false;
        {
            TimeLimit limit(limits.seconds);
            run.outcome = runLine(program.lines[i], *engine_);
            expired = limit.expired();
        }
        watcher.stop();
        if (run.explanation) {
            run.explanation->finish(run.outcome, *engine_);
        }
        run.ran = true;
        run.stored = run.outcome.end == LineEnd::Ran;
        run.failure = failureOf(run, expired);
        if (i + 1 == program.lines.size() && run.stored) {
            if (const Relation* stored = storedUnder(*engine_, run.target)) {
                answer_ = *stored;
            }
        }
    }
    engine_->settings().listener = nullptr;
    settle(program, database);
}

Evaluation::~Evaluation() = default;
Evaluation::Evaluation(Evaluation&&) noexcept = default;
Evaluation& Evaluation::operator=(Evaluation&&) noexcept = default;

void Evaluation::settle(const Program& program, const Database& database) {
    // The line a later line's lookup of `name` finds: the first before it
    // that stored the name, or, for a name it missed, the first that was to.
    auto lineFor = [this](const std::string& name, std::size_t before,
                          bool stored) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < before; ++k) {
            if (runs_[k]->target == name && (runs_[k]->stored || !stored)) {
                return k;
            }
        }
        return std::nullopt;
    };
    std::set<std::size_t> depends;
    std::vector<std::size_t> work;
    if (!program.lines.empty()) {
        work.push_back(program.lines.size() - 1);
    }
    while (!work.empty()) {
        std::size_t i = work.back();
        work.pop_back();
        if (!depends.insert(i).second) {
            continue;
        }
        const EvaluatedLine& run = *runs_[i];
        for (const std::string& name : run.namesRead) {
            // The database's relations are older than anything a line stores.
            if (database.find(name) >= 0) {
                if (std::find(relationsRead_.begin(), relationsRead_.end(), name) ==
                    relationsRead_.end()) {
                    relationsRead_.push_back(name);
                }
            } else if (auto line = lineFor(name, i, true)) {
                work.push_back(*line);
            }
        }
        for (const std::string& name : run.namesMissing) {
            if (auto line = lineFor(name, i, false)) {
                work.push_back(*line);
            }
        }
    }
    dependencies_.assign(depends.begin(), depends.end());
    for (std::size_t i : dependencies_) {
        const EvaluatedLine& run = *runs_[i];
        if (failure_ == Failure::None && run.failure != Failure::None) {
            failure_ = run.failure;
            failedLine_ = i;
        }
        forms_.insert(run.forms.begin(), run.forms.end());
        literals_.insert(literals_.end(), run.literals.begin(), run.literals.end());
    }
    if (failure_ == Failure::None && !answer_) {
        failure_ = Failure::NotEvaluable;
        failedLine_ = program.lines.empty() ? 0 : program.lines.size() - 1;
    }
}

std::string Evaluation::explainFailure(bool colour) const {
    const EvaluatedLine& run = *runs_[failedLine_];
    return run.explanation ? run.explanation->render(colour) : std::string();
}

std::string Evaluation::notes(bool colour) const {
    std::string text;
    for (std::size_t i : dependencies_) {
        const EvaluatedLine& run = *runs_[i];
        if (run.explanation && run.explanation->noted()) {
            text += run.explanation->render(colour);
        }
    }
    return text;
}

std::set<std::size_t> Evaluation::overTime() const {
    std::set<std::size_t> lines;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i]->failure == Failure::TimeLimit) {
            lines.insert(i);
        }
    }
    return lines;
}

std::optional<Relation> evaluateQuickly(const Program& program,
                                        const std::vector<std::size_t>& lines,
                                        const Database& database, const Limits& limits) {
    DBEngine engine(settingsOfAScript(nullptr));
    fill(engine, database);
    if (limits.algebra) {
        engine.setAlgebra(*limits.algebra);
    }
    QuietOutput quiet;
    for (std::size_t i : lines) {
        if (limits.beforeLine) {
            limits.beforeLine();
        }
        LineOutcome outcome;
        {
            TimeLimit limit(limits.seconds);
            outcome = runLine(program.lines[i], engine);
        }
        if (outcome.end != LineEnd::Ran || outcome.reported) {
            return std::nullopt;
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    const Relation* stored = storedUnder(engine, targetOf(program.lines[lines.back()]));
    if (stored == nullptr) {
        return std::nullopt;
    }
    return *stored;
}
