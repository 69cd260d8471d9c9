// Coverage-guided fuzzing of dbms-check's reading of keys and submissions.
//
// An input is a key and a submission, the key first, parted by the first
// line that is "----" alone (without one, the input is the submission and
// the key is a small one of its own). Both are written to the scratch
// folder beside the database the key may name, db.txt, and graded there in
// this process: the key read and prepared, the submission read, planned, run
// and every exercise graded, each statement under a short limit and the
// whole under a short budget. Properties:
//   - nothing aborts or throws out of the grader (the sanitizers watch);
//   - the results file's text is JSON that parses, for the graded
//     submission and for one that could not be read;
//   - the notes on the submission name lines it has.
// A '/' in the key is read as '_', so that every script it names is in the
// scratch folder.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "companions/check/grade.h"
#include "companions/check/grader.h"
#include "companions/check/key_file.h"
#include "companions/check/submission.h"
#include "fuzz_support.h"

namespace {

using fuzzsupport::fail;

// The fixture of the grader's tests (tests/check/fixture.txt).
constexpr std::string_view kDatabase =
    "CREATE TABLE Pupil ( id INTEGER , name VARCHAR(10) , form INTEGER , town VARCHAR(12) ) "
    "PRIMARY KEY ( id ) ;\n"
    "INSERT INTO Pupil VALUES FROM ( 1 , \"Ann\" , 3 , \"Leeds\" ) ;\n"
    "INSERT INTO Pupil VALUES FROM ( 2 , \"Bob\" , 4 , \"York\" ) ;\n"
    "INSERT INTO Pupil VALUES FROM ( 3 , \"Cy\" , 4 , \"Leeds\" ) ;\n"
    "INSERT INTO Pupil VALUES FROM ( 4 , \"Di\" , 5 , \"Hull\" ) ;\n"
    "INSERT INTO Pupil VALUES FROM ( 5 , \"Ed\" , 3 , \"York\" ) ;\n"
    "CREATE TABLE Club ( pupil INTEGER , club VARCHAR(8) ) PRIMARY KEY ( pupil , club ) ;\n"
    "INSERT INTO Club VALUES FROM ( 1 , \"chess\" ) ;\n"
    "INSERT INTO Club VALUES FROM ( 2 , \"chess\" ) ;\n"
    "INSERT INTO Club VALUES FROM ( 2 , \"drama\" ) ;\n"
    "INSERT INTO Club VALUES FROM ( 4 , \"choir\" ) ;\n"
    "CREATE TABLE Visitor ( name VARCHAR(10) , town VARCHAR(12) ) ;\n"
    "INSERT INTO Visitor VALUES FROM ( \"Fay\" , \"Leeds\" ) ;\n"
    "INSERT INTO Visitor VALUES FROM ( \"Ann\" , \"Leeds\" ) ;\n";

// A key like the grading tests', when the input gives none.
constexpr std::string_view kKey =
    "databases = [\"db\"]\n"
    "search = 20\n"
    "[[exercise]]\n"
    "name = \"leeds\"\n"
    "answers = ['select ( town == \"Leeds\" ) Pupil']\n"
    "[[exercise]]\n"
    "name = \"towns\"\n"
    "set = true\n"
    "answers = ['project ( town ) Pupil']\n"
    "[[exercise]]\n"
    "name = \"names\"\n"
    "attribute_order = \"any\"\n"
    "visibility = \"hidden\"\n"
    "answers = ['project ( name , town ) Pupil']\n"
    "[[exercise]]\n"
    "name = \"chess\"\n"
    "must_use = [\"select\"]\n"
    "answers = ['''\n"
    "member <- select ( id == pupil ) ( Pupil * Club ) ;\n"
    "project ( name ) ( select ( club == \"chess\" ) member )\n"
    "''']\n";

constexpr std::string_view kParting = "\n----\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string keyText(kKey);
    std::string_view submissionText = input;
    if (std::size_t parting = input.find(kParting); parting != std::string_view::npos) {
        keyText.assign(input.substr(0, parting));
        submissionText = input.substr(parting + kParting.size());
        for (char& c : keyText) {
            c = c == '/' ? '_' : c;
        }
    }
    fuzzsupport::emptyScratch();
    const std::filesystem::path& scratch = fuzzsupport::scratch();
    fuzzsupport::writeFile(scratch / "db.txt", kDatabase);
    std::string keyPath = (scratch / "key.toml").string();

    Key key;
    std::string error;
    if (!readKeyText(keyText, keyPath, key, error)) {
        return 0;
    }
    CheckOptions options;
    options.limits.seconds = 0.05;
    options.shrinkSeconds = 0.2;
    Budgets budgets{0.5, 2};
    Grader grader(std::move(key), options, budgets);
    if (!grader.prepare(error)) {
        return 0;
    }
    Submission submission;
    readSubmissionText(submissionText, submission);
    Plan plan = grader.plan(submission);
    std::string notes = grader.planNotes(plan);
    if (!plan.passed.empty() &&
        notes.find("line " + std::to_string(plan.passed.front().number)) == std::string::npos) {
        fail("the notes do not name the first line passed over", notes);
    }
    Limits limits;
    limits.deadline = processSeconds() + budgets.submission;
    Grader::Runs runs(plan, {});
    GradedEntry graded;
    graded.path = "sub\xe9.txt";
    graded.notes = notes;
    for (std::size_t i = 0; i < grader.key().exercises.size(); ++i) {
        try {
            graded.results.push_back(grader.grade(i, runs, limits));
        } catch (const std::bad_alloc&) {
            // What the grading process reports as over the memory limit.
        }
    }
    GradedEntry unreadable;
    unreadable.path = "gone.txt";
    unreadable.unreadable = "No such file or directory";
    for (const auto& class_ :
         {std::vector<GradedEntry>{graded}, std::vector<GradedEntry>{graded, unreadable}}) {
        std::string text = resultsJson(class_, grader.key());
        if (nlohmann::json::parse(text, nullptr, false).is_discarded()) {
            fail("the results are no JSON", text);
        }
    }
    return 0;
}
