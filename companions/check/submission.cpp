// Reading submissions; see submission.h.
#include "companions/check/submission.h"

#include <algorithm>

#include "companions/check/messages.h"
#include "companions/check/text_file.h"
#include "engine/byte_order_mark.h"
#include "language/token_list.h"

namespace m = msg::check;

namespace {

// Far beyond any script a student writes by hand or saves.
constexpr std::size_t kMostBytes = std::size_t{16} << 20;

// The kind is worked out while `text` is still whole; only then is the text moved into the line.
// Swapping the two would classify an emptied string.
SubmittedLine lineOf(std::size_t number, std::string text) {
    SubmittedLine line;
    line.number = number;
    StatementKind kind = kindOf(text);
    line.text = std::move(text);
    line.kind = kind.kind;
    line.name = std::move(kind.name);
    return line;
}

}  // namespace

void readSubmissionText(std::string_view text, Submission& submission) {
    // Lines from an earlier read are dropped, so a Submission can be filled again; its path is
    // left as it was.
    submission.lines.clear();
    text = withoutByteOrderMark(text);
    std::size_t start = 0;
    std::size_t number = 0;
    // A line break at the very end starts no further line, since `start` then equals the size and
    // the loop ends.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++number;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!TokenList(line).empty()) {
            submission.lines.push_back(lineOf(number, std::string(line)));
        }
        start = end + 1;
    }
}

bool readSubmission(const std::string& path, Submission& submission, std::string& error) {
    std::string text;
    switch (readTextFile(path, kMostBytes, text, error)) {
        case FileRead::Read:
            break;
        case FileRead::Unreadable:
            return false;
        case FileRead::TooLarge:
            error = m::kSubmissionTooLarge;
            return false;
    }
    // Reached only once the file has been read, so a failure leaves `submission` as it was.
    submission.path = path;
    readSubmissionText(text, submission);
    return true;
}

// Walks the lines once, in order, and puts each into the program, the list of lines passed over,
// or the count after EXIT. The program's texts and line numbers grow together, so equal indexes
// belong to the same line.
Plan planOf(const Submission& submission, const std::function<bool(std::string_view)>& taken) {
    Plan plan;
    auto pass = [&plan](const SubmittedLine& line, PassedOver why, std::string name = {}) {
        plan.passed.push_back({line.number, line.text, why, std::move(name)});
    };
    auto run = [&plan](const SubmittedLine& line) {
        plan.program.lines.push_back(line.text);
        plan.program.numbers.push_back(line.number);
    };
    for (const SubmittedLine& line : submission.lines) {
        // Once EXIT has been met nothing more runs or is listed as passed over; the lines are only
        // counted. The EXIT line itself is not part of that count.
        if (plan.exitLine) {
            ++plan.afterExit;
            bool stores = line.kind == LineKind::Query || line.kind == LineKind::Create;
            if (stores && std::none_of(plan.storedAfterExit.begin(), plan.storedAfterExit.end(),
                                       [&line](const auto& s) { return s.first == line.name; })) {
                plan.storedAfterExit.emplace_back(line.name, line.number);
            }
            continue;
        }
        switch (line.kind) {
            case LineKind::Query:
                run(line);
                break;
            case LineKind::Close:
            case LineKind::Create:
            case LineKind::Change:
                // These commands act on a relation that must already be told apart by name: one
                // that `taken` knows is left alone and reported with its name.
                if (taken(line.name)) {
                    pass(line, PassedOver::KeyRelation, line.name);
                } else {
                    run(line);
                }
                break;
            case LineKind::Show:
                break;
            case LineKind::Save:
                pass(line, PassedOver::WritesFile);
                break;
            case LineKind::Open:
                pass(line, PassedOver::ReadsScript);
                break;
            case LineKind::Exit:
                plan.exitLine = line.number;
                break;
            case LineKind::NoSemicolon:
                pass(line, PassedOver::NoSemicolon);
                break;
            case LineKind::NotAStatement:
                pass(line, PassedOver::NotAStatement);
                break;
        }
    }
    return plan;
}
