// Comparing two queries; see compare.h.
#include "companions/check/compare.h"

#include <algorithm>
#include <cstdio>

#include "companions/check/messages.h"
#include "companions/check/report.h"
#include "companions/check/safe_text.h"
#include "engine/script_file.h"
#include "language/token_list.h"
#include "shell/dispatcher.h"
#include "shell/quiet_replay.h"
#include "store/messages.h"
#include "store/output.h"

namespace m = msg::check;

// Hands the name to nameScript and turns its verdict into a message; the two refusals complain
// before they return false, so a caller need print nothing more.
bool usableScript(std::string& script) {
    switch (nameScript(script)) {
        case ScriptName::Usable:
            return true;
        case ScriptName::Blank:
            complain(std::string(m::kScriptNameBlank));
            return false;
        case ScriptName::Unreadable:
            complain(msg::fill(m::kCannotRead, script + ".txt"));
            return false;
    }
    // Each listed case returns, so this is reached only for a value outside them, and such a name
    // is refused.
    return false;
}

void complain(const std::string& text) {
    // Every byte of the message, but none that would act on a terminal.
    std::string line = msg::fill(m::kProgram, terminalText(text, true)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Makes an argument into one statement. With target T, "  a join b ; " loses its last ";", then
// the space before it, then the two leading spaces, and becomes "T <- a join b ;". A text that
// already routes to a query is returned untouched, so its result keeps its own name.
std::string queryLine(const std::string& text, const std::string& target) {
    TokenList tokens(text);
    if (routesToQuery(tokens)) {
        return text;
    }
    std::string expression = text;
    if (tokens.back() == ";") {
        expression.resize(expression.rfind(';'));
    }
    while (!expression.empty() && isWhiteSpace(expression.back())) {
        expression.pop_back();
    }
    std::size_t first = 0;
    while (first < expression.size() && isWhiteSpace(expression[first])) {
        ++first;
    }
    return target + " <- " + expression.substr(first) + " ;";
}

bool programOf(const std::string& text, const std::string& target, Program& program,
               std::string& error) {
    program.lines.clear();
    std::size_t start = 0;
    // The bound lets a pass start at text.size(): empty text, or what follows a final line break,
    // is read as one blank line and passed over. The last pass sets start to text.size() + 1,
    // which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (TokenList(line).hasAtLeast(1)) {
            program.lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    // One line or none takes the whole argument as a single statement, so the program holds a line
    // even for blank text, and lastLine has one to evaluate.
    if (program.lines.size() <= 1) {
        program.lines = {queryLine(text, target)};
        return true;
    }
    // The last line is left out: queryLine can still wrap a bare expression there, while an
    // earlier one would have no name for later lines to read.
    for (std::size_t i = 0; i + 1 < program.lines.size(); ++i) {
        if (!routesToQuery(TokenList(program.lines[i]))) {
            error = msg::fill(m::kNotAQuery, program.lines[i]);
            return false;
        }
    }
    program.lines.back() = queryLine(program.lines.back(), target);
    return true;
}

bool acceptDatabase(const std::string& script, const LineOutcome& replay) {
    if (replay.endsRun || replay.end == LineEnd::OutOfMemory) {
        std::string where = placeText(replay.place);
        std::string head = script + ".txt: ";
        // An EXIT with status 0 is told as such; a session that ended with another status falls
        // through to the last branch, which shows its own message or, when it has none, the
        // out-of-memory text.
        if (replay.end == LineEnd::SessionEnded && replay.status == 0) {
            complain(head + (where.empty() ? "" : where + ": ") + std::string(m::kScriptExit));
        } else if (replay.end == LineEnd::Fatal) {
            complain(head + (where.empty() ? "" : where + ": ") +
                     msg::fill(m::kScriptFatal, replay.message));
        } else {
            complain(head +
                     (replay.message.empty() ? std::string(msg::kOutOfMemory) : replay.message));
        }
        return false;
    }
    if (replay.fileFailure) {
        std::string where = placeText(replay.fileFailure->place);
        complain(msg::fill(m::kNoteOn, where.empty() ? script + ".txt" : where,
                           replay.fileFailure->message));
    }
    return true;
}

// What stopped one of the two: the explanation of its failed line, or the
// limit it went over.
std::string describeFailure(const Evaluation& evaluation, std::string_view who,
                            const CompareRequest& request) {
    std::string text(who);
    switch (evaluation.failure()) {
        case Failure::None:
            return {};
        case Failure::NotEvaluable:
            text += m::kNotEvaluable;
            text += indented(evaluation.explainFailure(request.colour), "  ");
            return text;
        case Failure::TimeLimit:
        case Failure::Budget:
        case Failure::Stopped:
            return msg::fill(m::kOverTime, who, secondsText(request.options.limits.seconds));
        case Failure::MemoryLimit:
            text += m::kOverMemory;
            return text;
    }
    return text;
}

int compareQueries(const CompareRequest& request) {
    LoadedDatabase loaded = loadDatabase(request.script);
    // Without a script nothing was replayed and `replay` holds its defaults, so only a named
    // script is judged.
    if (!request.script.empty() && !acceptDatabase(request.script, loaded.replay)) {
        return 2;
    }
    Program query;
    Program reference;
    std::string error;
    if (!programOf(request.query, std::string(m::kQueryTarget), query, error) ||
        !programOf(request.reference, std::string(m::kReferenceTarget), reference, error)) {
        complain(error);
        return 2;
    }
    // Each program gets its own run, filled afresh from the loaded database, so neither sees what
    // the other stored. The ProgramRun is a temporary; the Evaluation shares its record and keeps
    // it alive.
    Evaluation queryRun = ProgramRun(query, loaded.database, request.options.limits).lastLine();
    Evaluation referenceRun =
        ProgramRun(reference, loaded.database, request.options.limits).lastLine();
    Output& o = out();
    if (queryRun.failure() != Failure::None || referenceRun.failure() != Failure::None) {
        o.write(describeFailure(queryRun, m::kTheQuery, request));
        o.write(describeFailure(referenceRun, m::kTheReference, request));
        o.flush();
        return 2;
    }
    CheckResult result = check(queryRun, referenceRun, loaded.database, request.options);
    Style style{request.colour, true};
    o.write(describeCheck(result, comparingLabels(), style));
    // Agreement here is not enough: a counterexample found by the random search also makes the two
    // different, and the exit status 1.
    bool same = result.comparison.agreement == Agreement::Same && !result.counterexample;
    if (!same) {
        o.write(notesOn(queryRun, m::kTheQueryLower, style));
        o.write(notesOn(referenceRun, m::kTheReferenceLower, style));
    }
    o.flush();
    if (!request.save.empty() && result.counterexample) {
        scriptfile::PendingFile file(request.save + ".txt");
        for (const std::string& line :
             scriptLines(result.counterexample->database, result.counterexample->shown)) {
            file.write(line);
            file.put('\n');
        }
        // The report is already out by now; a failed save still turns the status into 2.
        if (!file.commit()) {
            complain(msg::fill(m::kCannotWrite, request.save + ".txt"));
            return 2;
        }
    }
    return same ? 0 : 1;
}
