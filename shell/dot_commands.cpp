// The shell's own commands; see dot_commands.h.
#include "shell/dot_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/command_text.h"
#include "engine/script_file.h"
#include "language/algebra_command.h"
#include "language/course_texts.h"
#include "shell/dot_messages.h"
#include "shell/explain/explain_session.h"
#include "shell/explain/wording.h"
#include "shell/quiet_replay.h"
#include "shell/relation_export.h"
#include "shell/sample_catalogue.h"
#include "shell/tokenizer.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

namespace {

using wording::lowered;

// What follows the first token of `line`, white space before it skipped.
std::string_view afterFirstToken(std::string_view line) {
    // The offset is found by subtracting addresses, which holds only because the token is a view
    // into `line` itself. For ".sql  r" the token ends at 4, the two blanks move `at` to 6, and
    // "r" is returned. The result is again a view into `line`, and it is empty when nothing
    // follows the word.
    std::string_view first = firstToken(line);
    std::size_t at = static_cast<std::size_t>(first.data() + first.size() - line.data());
    while (at < line.size() && isWhiteSpace(line[at])) {
        ++at;
    }
    return line.substr(at);
}

void usage(std::string_view form) {
    out().lineOf(msg::kDotUsage, form);
}

// The text of the help entry in `entries` for `word` (a shell command is
// found without its "." too), or nullopt.
template <class Entries>
std::optional<std::string_view> entryIn(const Entries& entries, std::string_view word) {
    // The first match wins. An entry ".mode" is found by ".mode" and by "mode"; an entry without a
    // dot only by its exact word. Reading front() needs every entry's word to be non-empty.
    for (const auto& entry : entries) {
        if (entry.word == word || (entry.word.front() == '.' && entry.word.substr(1) == word)) {
            return entry.text;
        }
    }
    return std::nullopt;
}

// The help on `word`: in the web page's console its own entry, where it
// has one; the course algebra's entry first while it is in force.
std::optional<std::string_view> helpFor(std::string_view word, bool course, bool webPage) {
    // The word is lowered before any lookup, so the tables are matched in lower case. The alias
    // loops do not stop at a hit: a word already replaced is compared with the aliases that
    // follow, and the course aliases are tried last, whether or not that algebra is in force.
    std::string low = lowered(word);
    for (const msg::help::Entry& alias : msg::help::kAliases) {
        if (alias.word == low) {
            low = alias.text;
        }
    }
    for (const msg::help::Entry& alias : msg::help::kCourseAliases) {
        if (alias.word == low) {
            low = alias.text;
        }
    }
    if (webPage) {
        if (std::optional<std::string_view> there = entryIn(msg::help::kWebPageEntries, low)) {
            return there;
        }
    }
    std::optional<std::string_view> own = entryIn(msg::help::kEntries, low);
    std::optional<std::string_view> theirs = entryIn(msg::help::kCourseEntries, low);
    // Being in force decides only which entry is preferred; a word known to just one of the two
    // tables is still explained.
    if (course) {
        return theirs ? theirs : own;
    }
    return own ? own : theirs;
}

// The line without a final ";" token: `.algebra course ;`, as a script
// writes it, is taken at the terminal too.
std::string_view withoutSemicolon(std::string_view line) {
    // Cuts right after the token before the ";": ".algebra course ;" becomes its first 15 bytes,
    // ".algebra course". At least two tokens are needed, since the one before the last is read; a
    // lone ";" comes back as it is.
    std::vector<std::string_view> tokens = tokenize(line);
    if (tokens.size() > 1 && tokens.back() == ";") {
        return line.substr(
            0, static_cast<std::size_t>(tokens[tokens.size() - 2].data() +
                                        tokens[tokens.size() - 2].size() - line.data()));
    }
    return line;
}

}  // namespace

void applySettings(const ShellSettings& settings, DBEngine& engine) {
    // Layout and traces are plain assignments, while the algebra goes through setAlgebra and only
    // when it differs, so applying unchanged settings does not set it again.
    engine.settings().showLayout = settings.layout;
    engine.settings().traces = settings.traces;
    if (engine.settings().algebra != settings.algebra) {
        engine.setAlgebra(settings.algebra);
    }
}

// Engine and settings are held by reference and `docs` as a view, so all three must outlive this
// object. Nothing is applied to the engine here; applySettings does that.
DotCommands::DotCommands(DBEngine& engine, ShellSettings& settings,
                         std::optional<SettingsKeeper> keeper, bool colour, std::string_view docs)
    : engine_(engine),
      settings_(settings),
      keeper_(std::move(keeper)),
      colour_(colour),
      docs_(docs) {}

// A line without a token gives an empty view, for which starts_with is false, so a blank line is
// not a shell command.
bool DotCommands::isDotCommand(std::string_view line) {
    return firstToken(line).starts_with('.');
}

// `word`, `rest` and `args` are views into `line`, which must stay alive for the whole call. An
// unknown word is reported and still returns true, so a typing mistake does not end the session.
bool DotCommands::run(std::string_view line) {
    std::string_view word = firstToken(line);
    std::string_view rest = afterFirstToken(line);
    std::vector<std::string_view> args = tokenize(rest);
    if (word == ".quit") {
        return false;
    }
    if (word == ".help") {
        help(args.empty() ? std::string_view() : args.front());
    } else if (word == ".tables") {
        tables();
    } else if (word == ".mode") {
        // The settings commands pass on the whole line, command word included, because
        // ShellSettings::read takes it in that form.
        setting(line, ShellSettings::Name::Mode, ".mode table|columns");
    } else if (word == ".traces") {
        setting(line, ShellSettings::Name::Traces, ".traces on|off");
    } else if (word == ".notes") {
        setting(line, ShellSettings::Name::Notes, ".notes on|off");
    } else if (word == grammar::course::kAlgebraCommand) {
        // The engine's own value is compared before and after, so the announcement appears only on
        // a real switch: not for a bare `.algebra`, a refused word or the algebra already in
        // force.
        Algebra before = engine_.settings().algebra;
        setting(withoutSemicolon(line), ShellSettings::Name::Algebra, ".algebra course|spec");
        if (engine_.settings().algebra != before) {
            announceAlgebra(engine_);
        }
    } else if (word == grammar::course::kSqlCommand) {
        sql(rest);
    } else if (word == ".explain") {
        explain(rest);
    } else if (word == ".export") {
        exportCsv(rest);
    } else if (word == ".new") {
        // Any argument gets the usage line instead of a new session, so a mistyped line discards
        // nothing.
        if (args.empty()) {
            startAfresh();
        } else {
            out().lineOf(msg::kDotUsage, ".new");
        }
    } else {
        out().lineOf(msg::kNotAShellCommand, word);
    }
    return true;
}

void DotCommands::help(std::string_view word) const {
    Output& o = out();
    if (word.empty()) {
        bool page = engine_.settings().frontEnd == FrontEnd::WebPage;
        o.write(msg::help::kStatements);
        o.write(page ? msg::help::kShellCommandsOnPage : msg::help::kShellCommandsAtTerminal);
        o.write(msg::help::kShellCommands);
        o.write(page ? msg::help::kKeysOnPage : msg::help::kKeysAtTerminal);
        o.write(msg::help::kHelpWord);
        o.lineOf(msg::help::kGuideAt, docs_);
        o.lineOf(msg::help::kMessagesAt, docs_);
        return;
    }
    if (std::optional<std::string_view> text = helpFor(
            word, engine_.courseAlgebra(), engine_.settings().frontEnd == FrontEnd::WebPage)) {
        o.write(*text);
        return;
    }
    o.lineOf(msg::kNoHelp, word);
}

void DotCommands::tables() const {
    Output& o = out();
    // Names already printed in this walk. The first relation of a name is listed plainly and each
    // later one with that name is marked as shadowed, so the marks depend on the order in which
    // forEachRelation visits them.
    std::vector<std::string_view> seen;
    bool any = false;
    engine_.forEachRelation([&](const Relation& relation) {
        any = true;
        o.write(relation.nameRef());
        o.write(" (");
        bool first = true;
        for (const Attribute& attribute : relation.attributeList()) {
            if (!first) {
                o.write(", ");
            }
            first = false;
            o.write(attribute.nameRef());
            o.put(' ');
            o.write(attribute.typeText());
        }
        o.write("): ");
        std::size_t tuples = relation.tupleCount();
        o.writeInt(static_cast<std::int64_t>(tuples));
        o.write(tuples == 1 ? " tuple" : " tuples");
        if (std::find(seen.begin(), seen.end(), relation.nameRef()) != seen.end()) {
            o.write(msg::kShadowed);
        } else {
            seen.push_back(relation.nameRef());
        }
        o.put('\n');
    });
    if (!any) {
        o.line(msg::kNoRelations);
    }
}

void DotCommands::setting(std::string_view line, ShellSettings::Name name, std::string_view form) {
    Output& o = out();
    // The command word alone asks for the present value and changes nothing.
    if (tokenize(line).size() == 1) {
        o.line(settings_.line(name));  // as it stands
        return;
    }
    // The line is read into a copy, and what it set must be the setting this command is for. A
    // line that fails the test leaves settings_ and the engine as they were.
    ShellSettings changed = settings_;
    if (changed.read(line) != name) {
        usage(form);
        return;
    }
    // The change is in force before it is handed to the keeper. If keeping fails, the person is
    // told where, and the setting still holds for this session.
    settings_ = changed;
    applySettings(settings_, engine_);
    if (keeper_ && !keeper_->keep(name, settings_)) {
        o.lineOf(msg::kNotKept, keeper_->where);
    }
}

void DotCommands::explain(std::string_view statement) const {
    if (statement.empty()) {
        usage(".explain STATEMENT");
        return;
    }
    // SAVE is turned away before an ExplainSession is made, so none of its work is begun.
    if (firstToken(statement) == grammar::kSave) {
        out().line(msg::kExplainNoSave);
        return;
    }
    // Running out of memory is reported here and goes no further, so the prompt outlives an
    // explanation that is too large.
    try {
        ExplainSession session(engine_, colour_);
        session.explain(statement);
    } catch (const std::bad_alloc&) {
        out().line(msg::kOutOfMemory);
    }
}

void DotCommands::sql(std::string_view expression) const {
    Output& o = out();
    if (expression.empty()) {
        usage(".sql EXPRESSION");
        return;
    }
    if (!engine_.courseAlgebra()) {
        o.line(msg::kSqlNeedsCourse);
        return;
    }
    try {
        // As the statement `.sql EXPRESSION ;` of the course algebra, in an
        // engine of its own: the session's catalogue and log stay as they are.
        DBEngine scratch(RunSettings{ErrorPolicy::EndRun, nullptr, false});
        // The scratch engine starts from its own RunSettings, so both the relations and the course
        // algebra have to be given to it before the line runs.
        copyCatalogue(engine_, scratch);
        scratch.setAlgebra(Algebra::Course);
        std::string line =
            std::string(grammar::course::kSqlCommand) + " " + std::string(expression);
        // The statement needs its final ";", which a person may leave out: `.sql r` runs as ".sql
        // r ;", and `.sql r ;` gets no second one. back() has a token to read because an empty
        // expression returned above.
        if (tokenize(expression).back() != ";") {
            line += " ;";
        }
        runLine(line, scratch);
    } catch (const std::bad_alloc&) {
        o.line(msg::kOutOfMemory);
    }
}

void DotCommands::exportCsv(std::string_view rest) const {
    Output& o = out();
    std::vector<std::string_view> args = tokenize(rest);
    // Needs an expression and a file, so two tokens at least. The size test turns away a bare
    // ".csv", four characters with no name before the ending.
    if (args.size() < 2 || !args.back().ends_with(".csv") || args.back().size() == 4) {
        usage(".export EXPRESSION FILE.csv");
        return;
    }
    std::string_view file = args.back();
    // The expression is all that stands before the file token, found by address since the token is
    // a view into `rest`. For "r  out.csv" the file starts at 3, and "r  " is trimmed to "r",
    // which the messages below can then quote.
    std::string_view wanted = rest.substr(0, static_cast<std::size_t>(file.data() - rest.data()));
    while (!wanted.empty() && isWhiteSpace(wanted.back())) {
        wanted.remove_suffix(1);
    }
    try {
        // In an engine of its own: the session's catalogue and log stay as they are.
        DBEngine scratch(RunSettings{ErrorPolicy::EndRun, nullptr, false});
        copyCatalogue(engine_, scratch);
        ExportValue value = exportValue(wanted, scratch);
        // Only Ready leaves the switch; each other case prints its message and returns before a
        // file object exists, so a failed expression does not touch the named file.
        switch (value.end) {
            case ExportValue::End::Ready:
                break;
            case ExportValue::End::NoRelation:
                o.lineOf(msg::kExportNoRelation, wanted);
                return;
            case ExportValue::End::NoAttributes:
            case ExportValue::End::EmptyResult:
                o.lineOf(msg::kExportNoAttributes, wanted);
                return;
            case ExportValue::End::Failed:
                if (value.outcome.end == LineEnd::Interrupted) {
                    o.put('\n');  // Ctrl-C: nothing more to say
                    return;
                }
                o.lineOf(msg::kExportFailed, value.failure);
                return;
        }
        scriptfile::PendingFile csv{std::string(file)};
        // Records go to the pending file one by one through the callback, separated inside by
        // commas and ended by a line feed; success is judged once, at commit.
        writeCsv(value.relation, ',', "\n", [&csv](std::string_view record) { csv.write(record); });
        if (!csv.commit()) {
            // The error code is taken before anything is printed. A folder and a file that is not
            // regular have their own wording, other codes use the system's text, and zero, a
            // failure without a code, falls to the last message.
            int why = csv.error();
            o.lineOf(msg::kExportNotWritten, file,
                     why == EISDIR   ? msg::kExportIsFolder
                     : why == EEXIST ? msg::kExportNotRegular
                     : why != 0      ? std::string_view(std::strerror(why))
                                     : msg::kExportNotKept);
            return;
        }
        std::size_t tuples = value.relation.tupleCount();
        o.lineOf(tuples == 1 ? msg::kExportedOne : msg::kExported, tuples, file);
    } catch (const std::bad_alloc&) {
        o.line(msg::kOutOfMemory);
    }
}

void DotCommands::startAfresh() {
    Output& o = out();
    // With nothing unsaved there is nothing to lose, so the question is skipped.
    std::size_t unsaved = engine_.unsavedLines();
    if (unsaved > 0) {
        std::string question = msg::fill(unsaved == 1 ? msg::kNewAskOne : msg::kNewAsk, unsaved);
        // Pending output is sent out first, so that it appears before the question, which does not
        // go through this Output.
        o.flush();
        // A no returns before the engine is touched, so relations and log stay whole.
        if (!ask_ || !ask_(question)) {
            o.line(msg::kNewNotStarted);
            return;
        }
    }
    // The engine is emptied first and the samples made afterwards, so that they belong to the new
    // session.
    engine_.startAfresh();
    createSampleRelations(engine_);
    o.line(msg::kNewStarted);
}
