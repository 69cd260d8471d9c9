// Grading a class; see grade.h.
#include "companions/check/grade.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "companions/check/compare.h"
#include "companions/check/grader.h"
#include "companions/check/messages.h"
#include "companions/check/report.h"
#include "companions/check/sandbox.h"
#include "engine/script_file.h"
#include "store/messages.h"
#include "store/output.h"

namespace m = msg::check;
using json = nlohmann::ordered_json;

namespace {

struct Graded {
    std::string path;
    std::string unreadable;  // why it could not be read, or empty
    std::vector<ExerciseResult> results;
};

std::string pointsText(double points) {
    if (points == std::floor(points) && points < 1e15) {
        return std::to_string(static_cast<long long>(points));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

json number(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return static_cast<long long>(value);
    }
    return value;
}

void printTable(const Graded& graded, const GradeRequest& request) {
    Style style{request.colour, false};
    Output& o = out();
    double score = 0;
    double most = 0;
    std::size_t nameWidth = 0;
    std::size_t pointsWidth = 0;
    for (const ExerciseResult& r : graded.results) {
        score += r.score;
        most += r.maxScore;
        nameWidth = std::max(nameWidth, r.name.size());
        pointsWidth = std::max(
            pointsWidth,
            (pointsText(r.score) + std::string(m::kPointsOf) + pointsText(r.maxScore)).size());
    }
    o.write(graded.path);
    o.write(": ");
    o.write(pointsText(score));
    o.write(m::kPointsOf);
    o.write(pointsText(most));
    o.line(m::kPoints);
    if (!graded.unreadable.empty()) {
        o.write("  ");
        o.line(bad(std::string(m::kUnreadable) + graded.unreadable, style));
    }
    for (const ExerciseResult& r : graded.results) {
        std::string points =
            pointsText(r.score) + std::string(m::kPointsOf) + pointsText(r.maxScore);
        std::string verdict(verdictText(r.verdict));
        o.write("  ");
        o.write(r.name);
        o.write(std::string(nameWidth - r.name.size() + 2, ' '));
        o.write(points);
        o.write(std::string(pointsWidth - points.size() + 2, ' '));
        o.line(r.verdict == AnswerVerdict::Correct ? good(verdict, style) : bad(verdict, style));
    }
    if (request.feedback && graded.unreadable.empty()) {
        for (const ExerciseResult& r : graded.results) {
            if (r.verdict == AnswerVerdict::Correct) {
                continue;
            }
            o.put('\n');
            o.write("  ");
            o.write(r.name);
            o.write(": ");
            o.line(verdictText(r.verdict));
            o.write(indented(r.output, "    "));
        }
    }
    o.put('\n');
}

json resultsOf(const Graded& graded) {
    double score = 0;
    json tests = json::array();
    for (const ExerciseResult& r : graded.results) {
        score += r.score;
        tests.push_back({{"name", r.name},
                         {"score", number(r.score)},
                         {"max_score", number(r.maxScore)},
                         {"status", r.verdict == AnswerVerdict::Correct ? "passed" : "failed"},
                         {"output", r.output}});
    }
    json results = {{"score", number(score)}, {"tests", tests}};
    if (!graded.unreadable.empty()) {
        results["output"] = std::string(m::kUnreadable) + graded.unreadable;
    }
    return results;
}

bool writeJson(const std::string& path, const std::vector<Graded>& class_) {
    json document;
    if (class_.size() == 1) {
        document = resultsOf(class_.front());
    } else {
        json submissions = json::array();
        for (const Graded& graded : class_) {
            json entry = {{"submission", graded.path}};
            entry.update(resultsOf(graded));
            submissions.push_back(entry);
        }
        document = {{"submissions", submissions}};
    }
    scriptfile::PendingFile file(path);
    file.write(document.dump(2));
    file.put('\n');
    return file.commit();
}

}  // namespace

int gradeClass(const GradeRequest& request) {
    Key key;
    std::string error;
    if (!readKey(request.key, key, error)) {
        complain(error);
        return 2;
    }
    Grader grader(std::move(key), request.options);
    if (!grader.prepare(error)) {
        complain(error);
        return 2;
    }
    int status = 0;
    std::vector<Graded> class_;
    for (const std::string& path : request.submissions) {
        Graded graded;
        graded.path = path;
        Submission submission;
        if (readSubmission(path, submission, graded.unreadable)) {
            graded.results = gradeApart(grader, submission, request.memoryMiB);
        } else {
            complain(msg::fill(m::kCannotReadBecause, path, graded.unreadable));
            status = 1;
            for (const Exercise& exercise : grader.key().exercises) {
                ExerciseResult result;
                result.name = exercise.name;
                result.verdict = AnswerVerdict::Missing;
                result.maxScore = exercise.points;
                result.output = std::string(m::kUnreadable) + graded.unreadable;
                graded.results.push_back(std::move(result));
            }
        }
        printTable(graded, request);
        class_.push_back(std::move(graded));
    }
    out().flush();
    if (!request.json.empty() && !writeJson(request.json, class_)) {
        complain(msg::fill(m::kCannotWrite, request.json));
        status = 1;
    }
    return status;
}
