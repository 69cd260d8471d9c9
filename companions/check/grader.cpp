// Grading; see grader.h.
#include "companions/check/grader.h"

#include <algorithm>

#include "companions/check/compare.h"
#include "companions/check/messages.h"
#include "companions/check/report.h"
#include "store/messages.h"

namespace m = msg::check;

// An exercise with its databases and its accepted answers evaluated there.
struct Grader::Prepared {
    std::vector<std::size_t> databases;  // indexes into databases_
    std::vector<Program> answers;
    std::vector<std::vector<Evaluation>> runs;  // [answer][database]
};

namespace {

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
    result.score = verdict == AnswerVerdict::Correct ? exercise.points : 0;
    result.output = std::move(output);
    return result;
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

Grader::Grader(Key key, const CheckOptions& options) : key_(std::move(key)), options_(options) {}

Grader::~Grader() = default;

CheckOptions Grader::optionsFor(const Exercise& exercise, const Limits& limits) const {
    CheckOptions options = options_;
    options.asSets = exercise.asSets;
    options.search = exercise.search;
    options.limits = limits;
    options.limits.seconds = exercise.timeLimit.value_or(options_.limits.seconds);
    return options;
}

bool Grader::prepare(std::string& error) {
    for (const Exercise& exercise : key_.exercises) {
        for (const std::string& script : exercise.databases) {
            if (std::find(scripts_.begin(), scripts_.end(), script) == scripts_.end()) {
                scripts_.push_back(script);
            }
        }
    }
    for (std::string script : scripts_) {
        if (!usableScript(script)) {
            error = msg::fill(m::kKeyDatabaseUnusable, script);
            return false;
        }
        LoadedDatabase loaded = loadDatabase(script);
        if (!acceptDatabase(script, loaded.replay)) {
            error = msg::fill(m::kKeyDatabaseUnusable, script);
            return false;
        }
        databases_.push_back(std::move(loaded.database));
    }
    for (const Exercise& exercise : key_.exercises) {
        auto prepared = std::make_unique<Prepared>();
        for (const std::string& script : exercise.databases) {
            prepared->databases.push_back(static_cast<std::size_t>(
                std::find(scripts_.begin(), scripts_.end(), script) - scripts_.begin()));
        }
        CheckOptions options = optionsFor(exercise, {});
        for (std::size_t a = 0; a < exercise.answers.size(); ++a) {
            Program answer;
            if (!programOf(exercise.answers[a], std::string(m::kExpectedTarget), answer, error)) {
                error = msg::fill(m::kAnswerUnusable, exercise.name, a + 1, error);
                return false;
            }
            prepared->answers.push_back(std::move(answer));
            std::vector<Evaluation> runs;
            for (std::size_t d : prepared->databases) {
                runs.emplace_back(prepared->answers.back(), databases_[d], options.limits);
                if (runs.back().failure() != Failure::None) {
                    error = msg::fill(m::kAnswerNotEvaluable, exercise.name, a + 1, scripts_[d]) +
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

ExerciseResult Grader::grade(std::size_t index, const Submission& submission,
                             std::set<std::size_t>& overTime, const Limits& limits) const {
    const Exercise& exercise = key_.exercises[index];
    const Prepared& prepared = *prepared_[index];
    CheckOptions options = optionsFor(exercise, limits);
    std::optional<std::size_t> line = answerTo(submission, exercise.name);
    if (!line) {
        return verdictOf(exercise, AnswerVerdict::Missing, msg::fill(m::kMissing, exercise.name));
    }
    Program program;
    program.lines.assign(submission.queries.begin(),
                         submission.queries.begin() + static_cast<std::ptrdiff_t>(*line) + 1);
    std::string shown = std::string(m::kYourStatement) + program.lines.back() + "\n";

    std::vector<Evaluation> runs;
    for (std::size_t d : prepared.databases) {
        runs.emplace_back(program, databases_[d], options.limits, overTime);
        const Evaluation& run = runs.back();
        std::set<std::size_t> over = run.overTime();
        overTime.insert(over.begin(), over.end());
        std::string where =
            run.failedLine() + 1 == program.lines.size()
                ? std::string()
                : std::string(m::kInStatement) + program.lines[run.failedLine()] + "\n";
        switch (run.failure()) {
            case Failure::None:
                continue;
            case Failure::NotEvaluable:
                return verdictOf(exercise, AnswerVerdict::NotEvaluable,
                                 shown + std::string(m::kCannotEvaluate) +
                                     indented(run.explainFailure(false), "  "));
            case Failure::TimeLimit:
                return verdictOf(
                    exercise, AnswerVerdict::OverTime,
                    shown + where +
                        msg::fill(m::kOverTime, where.empty() ? m::kIt : m::kThatStatement,
                                  secondsText(options.limits.seconds)));
            case Failure::MemoryLimit:
                return verdictOf(exercise, AnswerVerdict::OverMemory,
                                 shown + where +
                                     std::string(where.empty() ? m::kIt : m::kThatStatement) +
                                     std::string(m::kOverMemory));
        }
    }

    const std::set<Form>& used = runs.front().forms();
    std::set<Form> missing;
    std::set<Form> forbidden;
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
        return verdictOf(exercise, AnswerVerdict::BreaksRule, text);
    }

    // The accepted answer that agrees on the most databases, the first of
    // those; the answer is right when one agrees on all of them.
    std::size_t best = 0;
    std::size_t bestAgreeing = 0;
    std::vector<std::size_t> agreeingEverywhere;
    for (std::size_t a = 0; a < prepared.answers.size(); ++a) {
        std::size_t agreeing = 0;
        for (std::size_t d = 0; d < runs.size(); ++d) {
            Comparison c =
                compareResults(runs[d].answer(), prepared.runs[a][d].answer(), options.asSets);
            agreeing += c.agreement == Agreement::Same ? 1 : 0;
        }
        if (agreeing == runs.size()) {
            agreeingEverywhere.push_back(a);
        }
        if (agreeing > bestAgreeing) {
            best = a;
            bestAgreeing = agreeing;
        }
    }
    Style plain;
    if (!agreeingEverywhere.empty()) {
        if (options.search == 0) {
            return verdictOf(exercise, AnswerVerdict::Correct, std::string(m::kCorrect));
        }
        std::optional<CheckResult> told;
        for (std::size_t a : agreeingEverywhere) {
            CheckResult result =
                check({program, runs.front()}, {prepared.answers[a], prepared.runs[a].front()},
                      databases_[prepared.databases.front()], options);
            if (!result.counterexample) {
                return verdictOf(exercise, AnswerVerdict::Correct,
                                 msg::fill(m::kCorrectSearched, result.searched));
            }
            if (!told) {
                told = std::move(result);
            }
        }
        return verdictOf(exercise, AnswerVerdict::Different,
                         shown + describeCheck(*told, gradingLabels(), plain) +
                             notesOn(runs.front(), m::kYourStatements, plain));
    }
    std::size_t d = 0;
    while (d + 1 < runs.size() &&
           compareResults(runs[d].answer(), prepared.runs[best][d].answer(), options.asSets)
                   .agreement == Agreement::Same) {
        ++d;
    }
    options.search = 0;
    CheckResult result = check({program, runs[d]}, {prepared.answers[best], prepared.runs[best][d]},
                               databases_[prepared.databases[d]], options);
    std::string text = shown;
    if (prepared.databases.size() > 1) {
        text += std::string(m::kOnDatabase) + scripts_[prepared.databases[d]] + ":\n";
    }
    return verdictOf(exercise, AnswerVerdict::Different,
                     text + describeCheck(result, gradingLabels(), plain) +
                         notesOn(runs[d], m::kYourStatements, plain));
}
