// Grading a class; see grade.h.
#include "companions/check/grade.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "companions/check/compare.h"
#include "companions/check/messages.h"
#include "companions/check/report.h"
#include "companions/check/safe_text.h"
#include "companions/check/sandbox.h"
#include "engine/command_text.h"
#include "engine/script_file.h"
#include "store/output.h"

namespace m = msg::check;
using json = nlohmann::ordered_json;

namespace {

// Whole values below 1e15 go through an integer, so 3.0 reads "3"; the bound keeps larger ones out
// of the cast, which could not hold them all. Other values get the six significant digits of %g:
// 2.5 reads "2.5", 12.34567 reads "12.3457".
std::string pointsText(double points) {
    if (points == std::floor(points) && points < 1e15) {
        return std::to_string(static_cast<long long>(points));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

// Makes a whole value a JSON integer, so that 3.0 is written 3 and not 3.0. Unlike pointsText it
// keeps fractions at full precision, and fabs bounds the cast on both sides.
json number(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return static_cast<long long>(value);
    }
    return value;
}

// Works in two passes over the results: the first sums the points and finds the column widths, the
// second pads each row to them.
void printTable(const GradedEntry& graded, const GradeRequest& request) {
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
        // Measured on the very text the rows print below. Were the two to differ, the unsigned
        // subtraction that pads a row could wrap round to a huge count.
        pointsWidth = std::max(
            pointsWidth,
            (pointsText(r.score) + std::string(m::kPointsOf) + pointsText(r.maxScore)).size());
    }
    o.write(terminalText(graded.path, false));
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
        // Two blanks beyond the longest name: with names of 2 and 5 bytes, the shorter is followed
        // by 5 - 2 + 2 = 5 blanks and the longer by 2.
        o.write(std::string(nameWidth - r.name.size() + 2, ' '));
        o.write(points);
        o.write(std::string(pointsWidth - points.size() + 2, ' '));
        o.line(r.verdict == AnswerVerdict::Correct ? good(verdict, style) : bad(verdict, style));
    }
    // An unreadable submission has had its reason printed above, and gradeClass gives that same
    // reason as the output of every exercise, so the feedback would only repeat it.
    if (request.feedback && graded.unreadable.empty()) {
        if (!graded.notes.empty()) {
            o.put('\n');
            o.write(indented(terminalText(graded.notes, true), "  "));
        }
        for (const ExerciseResult& r : graded.results) {
            if (r.verdict == AnswerVerdict::Correct) {
                continue;
            }
            o.put('\n');
            o.write("  ");
            o.write(r.name);
            o.write(": ");
            o.line(verdictText(r.verdict));
            o.write(indented(terminalText(r.output, true), "    "));
        }
    }
    o.put('\n');
    // The tables are printed as the grading goes; what a closed standard
    // output drops is only the tables.
    o.flush();
}

// Results and exercises are paired by index, so graded.results must be in the order of
// key.exercises.
json resultsOf(const GradedEntry& graded, const Key& key) {
    double score = 0;
    json tests = json::array();
    for (std::size_t i = 0; i < graded.results.size(); ++i) {
        const ExerciseResult& r = graded.results[i];
        score += r.score;
        json test = {{"name", utf8Text(r.name)},
                     {"score", number(r.score)},
                     {"max_score", number(r.maxScore)},
                     {"status", r.verdict == AnswerVerdict::Correct ? "passed" : "failed"},
                     {"output", utf8Text(r.output)}};
        // The index is checked because the results need not be as many as the exercises; without a
        // visibility in the key the field is left out, not written empty.
        if (i < key.exercises.size() && !key.exercises[i].visibility.empty()) {
            test["visibility"] = key.exercises[i].visibility;
        }
        tests.push_back(std::move(test));
    }
    json results = {{"score", number(score)}};
    std::string output = graded.notes;
    // The reason takes the place of the notes; gradeClass fills the notes only for a submission it
    // could read.
    if (!graded.unreadable.empty()) {
        output = std::string(m::kUnreadable) + graded.unreadable;
    }
    if (!output.empty()) {
        results["output"] = utf8Text(output);
    }
    // Added last because ordered_json writes fields in the order of insertion: score, output if
    // there is one, then tests.
    results["tests"] = std::move(tests);
    return results;
}

}  // namespace

// One submission gives a bare results object; any other number, none included, gives an object
// whose "submissions" array holds one such object each, led by its path.
std::string resultsJson(const std::vector<GradedEntry>& class_, const Key& key) {
    json document;
    if (class_.size() == 1) {
        document = resultsOf(class_.front(), key);
    } else {
        json submissions = json::array();
        for (const GradedEntry& graded : class_) {
            json entry = {{"submission", utf8Text(graded.path)}};
            entry.update(resultsOf(graded, key));
            submissions.push_back(entry);
        }
        document = {{"submissions", submissions}};
    }
    // Every text is UTF-8 already; the handler only makes sure that no
    // text can make the writing throw.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {

bool writeJson(const std::string& path, const std::vector<GradedEntry>& class_, const Key& key) {
    scriptfile::PendingFile file(path);
    file.write(resultsJson(class_, key));
    return file.commit();
}

}  // namespace

// Guards a file that is not a results file from being overwritten. Only the first 4096 bytes are
// looked at: a first character past the white space other than '{' gives true. A file that is
// missing, cannot be opened, is not regular or is blank gives false.
bool holdsOtherThanResults(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool other = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char head[4096];
        ssize_t got = ::read(fd, head, sizeof head);
        // A failed read returns -1 and is taken as empty text, hence false.
        std::string_view text(head, got > 0 ? static_cast<std::size_t>(got) : 0);
        std::size_t first = 0;
        while (first < text.size() && isWhiteSpace(text[first])) {
            ++first;
        }
        other = first < text.size() && text[first] != '{';
    }
    ::close(fd);
    return other;
}

// Compares device and inode, not spelling, so "a.json", "./a.json" and a link to it all match. An
// output that does not exist yet matches nothing.
bool namesAnInput(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) {
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat other {};
        if (::stat(input.c_str(), &other) == 0 && other.st_dev == target.st_dev &&
            other.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

// Returns 2 when nothing was graded (key, preparation or results path refused), 1 when a
// submission could not be read or an output not written, else 0.
int gradeClass(const GradeRequest& request) {
    Key key;
    std::string error;
    if (!readKey(request.key, key, error)) {
        complain(error);
        return 2;
    }
    // The key is moved from here; later code must use grader.key().
    Grader grader(std::move(key), request.options, request.budgets);
    if (!grader.prepare(error)) {
        complain(error);
        return 2;
    }
    // Checked before grading, so that a refused path costs no work and no input is replaced by the
    // results.
    if (!request.json.empty()) {
        std::vector<std::string> inputs = grader.inputs();
        inputs.insert(inputs.end(), request.submissions.begin(), request.submissions.end());
        if (namesAnInput(request.json, inputs)) {
            complain(msg::fill(m::kJsonIsInput, request.json));
            return 2;
        }
        if (holdsOtherThanResults(request.json)) {
            complain(msg::fill(m::kJsonHoldsOther, request.json));
            return 2;
        }
    }
    // Standard output may close or fill early: the tables stop, the grading
    // and the file go on, and the failure is told at the end.
    out().reportFailures(false);
    out().setBrokenHandler(nullptr);
    int status = 0;
    std::vector<GradedEntry> class_;
    for (const std::string& path : request.submissions) {
        GradedEntry graded;
        graded.path = path;
        Submission submission;
        if (readSubmission(path, submission, graded.unreadable)) {
            GradedSubmission done = gradeApart(grader, submission, request.memoryMiB);
            graded.results = std::move(done.results);
            graded.notes = std::move(done.notes);
        } else {
            complain(
                msg::fill(m::kCannotReadBecause, terminalText(path, false), graded.unreadable));
            status = 1;
            // Each exercise still gets an entry, so the total possible points and the list of
            // tests stay as for a readable submission.
            for (const Exercise& exercise : grader.key().exercises) {
                ExerciseResult result;
                result.name = exercise.name;
                result.verdict = AnswerVerdict::Missing;
                result.maxScore = exercise.points;
                result.output = std::string(m::kUnreadable) + graded.unreadable;
                graded.results.push_back(std::move(result));
            }
        }
        // Must come before the move below, which empties graded.
        printTable(graded, request);
        class_.push_back(std::move(graded));
    }
    out().flush();
    // EPIPE means the reader went away, which is no failure of the grading; another error, such as
    // a full disk, is.
    if (out().failure() != 0 && out().failure() != EPIPE) {
        complain(msg::fill(m::kCannotWriteOutput, std::strerror(out().failure())));
        status = 1;
    }
    if (!request.json.empty() && !writeJson(request.json, class_, grader.key())) {
        complain(msg::fill(m::kCannotWrite, terminalText(request.json, false)));
        status = 1;
    }
    return status;
}
