// Tab completion; see completion.h.
#include "shell/completion.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_set>

#include "shell/tokenizer.h"
#include "store/grammar.h"

namespace {

using Tokens = std::span<const std::string_view>;

// Words offered as one: a command of two words whole, and the keywords that
// always stand together.
struct Phrases {
    std::vector<std::string> commands;
    std::string valuesFrom;
    std::string primaryKey;
    std::string varcharOpen;  // VARCHAR( , the length still to type
};

std::string joined(std::string_view first, std::string_view second) {
    std::string phrase(first);
    phrase += ' ';
    phrase += second;
    return phrase;
}

const Phrases& phrases() {
    static const Phrases made = [] {
        Phrases p;
        for (const grammar::CommandWords& command : grammar::kCommands) {
            p.commands.push_back(command.secondWord.empty()
                                     ? std::string(command.word)
                                     : joined(command.word, command.secondWord));
        }
        p.valuesFrom = joined(grammar::kValues, grammar::kFrom);
        p.primaryKey = joined(grammar::kPrimary, grammar::kKey);
        p.varcharOpen = std::string(grammar::kVarchar) + "(";
        return p;
    }();
    return made;
}

bool isFormWord(std::string_view token) {
    return grammar::formWordNamed(token).has_value();
}

// What may stand at the cursor.
struct Wanted {
    bool commands = false;
    bool relations = false;
    bool expressionWords = false;
    bool attributes = false;
    bool operators = false;
    bool scripts = false;
    std::vector<std::string_view> keywords;
    std::vector<std::string_view> columns;  // of the CREATE TABLE on the line
};

Wanted keywords(std::initializer_list<std::string_view> words) {
    Wanted w;
    w.keywords.assign(words.begin(), words.end());
    return w;
}

// A condition: attribute, operator, attribute or literal; nothing after that.
Wanted inCondition(Tokens c) {
    Wanted w;
    w.attributes = c.size() == 0 || c.size() == 2;
    w.operators = c.size() == 1;
    return w;
}

// Inside an expression whose tokens so far are `e`.
Wanted inExpressionOf(Tokens e) {
    Wanted w;
    if (e.empty()) {
        w.relations = w.expressionWords = true;
        return w;
    }
    // select, project and rename take a list in parentheses that runs to the
    // first ")"; elsewhere the tokens are operands, operators and parentheses.
    enum class Mode { Operands, Condition, List } mode = Mode::Operands;
    std::size_t listStart = 0;
    bool listJustClosed = false;
    for (std::size_t i = 0; i < e.size(); ++i) {
        listJustClosed = false;
        if (mode == Mode::Operands) {
            std::optional<grammar::Form> form = grammar::formWordNamed(e[i]);
            if (form && i + 1 < e.size() && e[i + 1] == "(") {
                mode = *form == grammar::Form::Select ? Mode::Condition : Mode::List;
                listStart = i + 2;
                ++i;
            }
        } else if (e[i] == ")") {
            mode = Mode::Operands;
            listJustClosed = true;
        }
    }
    if (mode == Mode::Condition) {
        return inCondition(e.subspan(listStart));
    }
    if (mode == Mode::List) {
        w.attributes = true;
        return w;
    }
    std::string_view last = e.back();
    if (last == "(" || grammar::operatorNamed(last)) {
        w.relations = w.expressionWords = true;
    } else if (listJustClosed) {
        w.relations = true;  // the operand after a list
    } else if (isFormWord(last)) {
        w.keywords.push_back("(");
    }
    return w;
}

// Inside an expression of the course algebra whose tokens so far are `e`:
// its parentheses nest, its conditions combine comparisons with and, or and
// not, and its operators may follow any operand.
Wanted inCourseExpression(Tokens e) {
    using grammar::course::Level;
    enum class Kind { Group, Condition, List };
    std::vector<Kind> open;
    std::size_t since = 0;  // tokens of the condition since its last connective or "("
    std::string_view before;
    for (std::size_t i = 0; i < e.size(); ++i) {
        std::string_view token = e[i];
        bool inCondition = !open.empty() && open.back() == Kind::Condition;
        if (token == "(") {
            const grammar::course::OperatorWord* word = grammar::course::operatorNamed(before);
            Kind kind = Kind::Group;
            if (inCondition) {
                kind = Kind::Condition;
            } else if (word != nullptr && word->form == grammar::Form::Select) {
                kind = Kind::Condition;
            } else if (word != nullptr && word->level == Level::Unary) {
                kind = Kind::List;
            } else if (i >= 2 && grammar::course::operatorNamed(e[i - 2]) != nullptr &&
                       grammar::course::operatorNamed(e[i - 2])->form == grammar::Form::Rename) {
                kind = Kind::List;  // rename NAME ( names )
            } else if (word != nullptr && word->form == grammar::Form::Join) {
                kind = Kind::Condition;  // or an operand: both are offered
            }
            open.push_back(kind);
            since = 0;
        } else if (token == ")") {
            if (!open.empty()) {
                open.pop_back();
            }
            since = !open.empty() && open.back() == Kind::Condition ? 3 : 0;
        } else if (inCondition) {
            since = grammar::course::connectiveNamed(token) ? 0 : since + 1;
        }
        before = token;
    }
    Wanted w;
    if (!open.empty() && open.back() == Kind::Condition) {
        bool mayBeOperand =
            open.size() == 1 && e.size() >= 2 && since == 0 && e[e.size() - 1] == "(" &&
            grammar::course::operatorNamed(e[e.size() - 2]) != nullptr &&
            grammar::course::operatorNamed(e[e.size() - 2])->form == grammar::Form::Join;
        w.attributes = since == 0 || since == 2;
        w.operators = since == 1;
        if (since == 0) {
            w.keywords = {"not", "("};
        } else if (since >= 3) {
            w.keywords = {"and", "or", ")"};
        }
        w.relations = w.expressionWords = mayBeOperand;
        return w;
    }
    if (!open.empty() && open.back() == Kind::List) {
        w.attributes = true;
        return w;
    }
    const grammar::course::OperatorWord* word =
        e.empty() ? nullptr : grammar::course::operatorNamed(e.back());
    if (e.empty() || e.back() == "(" || (word != nullptr && word->level != Level::Unary)) {
        w.relations = w.expressionWords = true;
    } else if (word != nullptr) {
        w.keywords = {"("};
        w.relations = word->form == grammar::Form::Rename;  // rename NAME, a relation's new name
    } else {
        w.keywords = {grammar::course::kJoin, grammar::course::kIntersect,
                      grammar::course::kDivide};
    }
    return w;
}

Wanted inCreate(Tokens b) {
    std::size_t n = b.size();
    if (n == 1) {
        return keywords({grammar::kTable});
    }
    if (b[1] != grammar::kTable || n == 2) {
        return {};  // the new relation's name
    }
    if (n == 3) {
        return keywords({"("});
    }
    if (b[3] != "(") {
        return {};
    }
    Wanted w;
    std::size_t i = 4;
    bool closed = false;
    bool afterName = false;
    while (i < n) {
        if (b[i] == ")") {
            closed = true;
            ++i;
            break;
        }
        if (b[i] == ",") {
            ++i;
            continue;
        }
        w.columns.push_back(b[i]);
        afterName = i + 1 == n;
        i += 2;  // name and type
    }
    if (!closed) {
        w.columns.clear();
        if (afterName) {
            w.keywords = {grammar::kInteger, phrases().varcharOpen};
        }
        return w;
    }
    Tokens rest = b.subspan(std::min(i, n));
    if (rest.empty()) {
        w.keywords = {phrases().primaryKey};
    } else if (rest.size() == 1 && rest[0] == grammar::kPrimary) {
        w.keywords = {grammar::kKey};
    } else if (rest.size() == 2 && rest[0] == grammar::kPrimary && rest[1] == grammar::kKey) {
        w.keywords = {"("};
    } else if (rest.size() >= 3 && rest[0] == grammar::kPrimary && rest[2] == "(" &&
               std::find(rest.begin() + 3, rest.end(), ")") == rest.end()) {
        return w;  // key names: the columns of this line
    }
    w.columns.clear();
    return w;
}

Wanted inUpdate(Tokens b) {
    std::size_t n = b.size();
    if (n == 1) {
        Wanted w;
        w.relations = true;
        return w;
    }
    if (n == 2) {
        return keywords({grammar::kSet});
    }
    if (b[2] != grammar::kSet) {
        return {};
    }
    auto where = std::find(b.begin() + 3, b.end(), grammar::kWhere);
    if (where != b.end()) {
        return inCondition(Tokens(where + 1, b.end()));
    }
    Wanted w;
    std::string_view last = b.back();
    if (last == grammar::kSet || last == ",") {
        w.attributes = true;
    } else if (b[n - 2] == "=" && last != "=") {
        w.attributes = true;  // a value ends an assignment
        w.keywords = {grammar::kWhere};
    } else if (last != "=") {
        w.keywords = {"="};
    }
    return w;
}

// What the tokens `b` before the word ask for.
Wanted wantedAfter(Tokens b, bool course) {
    Wanted w;
    auto inExpression = [course](Tokens e) {
        return course ? inCourseExpression(e) : inExpressionOf(e);
    };
    std::size_t n = b.size();
    if (n == 0) {
        w.commands = w.relations = true;
        return w;
    }
    // A command word decides before "<-", as it does in the dispatcher.
    const grammar::CommandWords* command = grammar::commandNamed(b[0]);
    if (command == nullptr) {
        if (n >= 2 && b[1] == grammar::kAssign) {
            return inExpression(b.subspan(2));
        }
        if (n == 1) {
            w.keywords = {grammar::kAssign};  // a query's target
        }
        return w;
    }
    // A two-word command wants its second word first.
    if (!command->secondWord.empty()) {
        if (n == 1) {
            return keywords({command->secondWord});
        }
        if (b[1] != command->secondWord) {
            return {};
        }
    }
    switch (command->command) {
        case grammar::Command::Insert:
            if (n == 2) {
                w.relations = true;
            } else if (n == 3) {
                w.keywords = {phrases().valuesFrom};
            } else if (n == 4 && b[3] == grammar::kValues) {
                w.keywords = {grammar::kFrom};
            } else if (n == 5 && b[3] == grammar::kValues && b[4] == grammar::kFrom) {
                w.keywords = {grammar::kRelation};
            } else if (n >= 6 && b[3] == grammar::kValues && b[4] == grammar::kFrom &&
                       b[5] == grammar::kRelation) {
                return inExpression(b.subspan(6));
            }
            return w;
        case grammar::Command::Create:
            return inCreate(b);
        case grammar::Command::Delete:
            if (n == 2) {
                w.relations = true;
            } else if (n == 3) {
                w.keywords = {grammar::kWhere};
            } else if (n >= 4 && b[3] == grammar::kWhere) {
                return inCondition(b.subspan(4));
            }
            return w;
        case grammar::Command::Update:
            return inUpdate(b);
        case grammar::Command::Show:
            return inExpression(b.subspan(1));
        case grammar::Command::Close:
            w.relations = n == 1;
            return w;
        case grammar::Command::Open:
        case grammar::Command::Save:
            w.scripts = n == 1;
            return w;
        case grammar::Command::Exit:
            return w;
    }
    return w;
}

void addMatching(std::vector<std::string_view>& to, std::string_view word,
                 std::string_view prefix) {
    if (word.starts_with(prefix)) {
        to.emplace_back(word);
    }
}

// A name with white space in it (or none at all) cannot be typed as one
// token, so it is never offered.
void addName(std::vector<std::string_view>& to, std::string_view name, std::string_view prefix) {
    if (!name.empty() && std::none_of(name.begin(), name.end(), isWhiteSpace)) {
        addMatching(to, name, prefix);
    }
}

// Scripts NAME.txt offered as NAME, and folders offered with their "/", in
// the folder that the word names up to its last "/".
void addScripts(std::deque<std::string>& to, const std::string& folder, std::string_view prefix) {
    if (prefix.find('\0') != std::string_view::npos) {
        return;  // no file has such a name; the system would see only a part of it
    }
    std::size_t slash = prefix.rfind('/');
    std::string_view inside = slash == std::string_view::npos ? "" : prefix.substr(0, slash + 1);
    std::string_view start = prefix.substr(inside.size());
    std::filesystem::path where = std::filesystem::path(folder) / std::string(inside);
    std::error_code error;
    std::filesystem::directory_iterator entries(where, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        bool typable = std::none_of(name.begin(), name.end(), isWhiteSpace);
        if (!typable || !name.starts_with(start) ||
            (name.starts_with('.') && !start.starts_with('.'))) {
            continue;
        }
        std::error_code kindError;
        if (entries->is_directory(kindError)) {
            to.push_back(std::string(inside) + name + "/");
        } else if (name.size() > 4 && name.ends_with(".txt") &&
                   std::string_view(name).substr(0, name.size() - 4).starts_with(start) &&
                   entries->is_regular_file(kindError)) {
            // The script's name as OPEN takes it, which must still begin with
            // what was typed ("ab.t" is no beginning of the script "ab").
            to.push_back(std::string(inside) + name.substr(0, name.size() - 4));
        }
    }
}

void addAttributes(std::vector<std::string_view>& to, const DBEngine& engine,
                   const std::vector<std::string_view>& lineTokens, std::string_view prefix) {
    std::unordered_set<std::string_view> named(lineTokens.begin(), lineTokens.end());
    // The attributes of the relations on the line, when any of them match;
    // else those of every relation.
    engine.forEachRelation([&](const Relation& relation) {
        if (named.contains(relation.nameRef())) {
            for (const Attribute& attribute : relation.attributeList()) {
                addName(to, attribute.nameRef(), prefix);
            }
        }
    });
    if (!to.empty()) {
        return;
    }
    engine.forEachRelation([&](const Relation& relation) {
        for (const Attribute& attribute : relation.attributeList()) {
            addName(to, attribute.nameRef(), prefix);
        }
    });
}

// Sorts the views and drops repeats. Each view is sorted together with its
// first sixteen bytes as two numbers, so most comparisons stay within the array
// instead of reaching into the catalogue's names (half a million attribute
// names sort several times faster this way).
void sortUnique(std::vector<std::string_view>& views) {
    struct Keyed {
        std::uint64_t head[2];
        std::string_view text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(views.size());
    for (std::string_view view : views) {
        Keyed k{{0, 0}, view};
        for (std::size_t i = 0; i < 16; ++i) {
            unsigned char byte = i < view.size() ? static_cast<unsigned char>(view[i]) : 0;
            k.head[i / 8] = (k.head[i / 8] << 8) | byte;
        }
        keyed.push_back(k);
    }
    // Equal heads with the text shorter than 16 bytes mean equal texts up to
    // their ends; the texts decide the rest.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.head[0] != b.head[0]) {
            return a.head[0] < b.head[0];
        }
        if (a.head[1] != b.head[1]) {
            return a.head[1] < b.head[1];
        }
        return a.text < b.text;
    });
    views.clear();
    for (const Keyed& k : keyed) {
        if (views.empty() || views.back() != k.text) {
            views.push_back(k.text);
        }
    }
}

}  // namespace

Completion complete(std::string_view line, std::size_t cursor, const DBEngine& engine,
                    const std::string& folder) {
    cursor = std::min(cursor, line.size());
    std::vector<std::string_view> tokens = tokenize(line);
    Completion result;
    result.wordStart = cursor;
    std::vector<std::string_view> before;
    for (std::string_view token : tokens) {
        std::size_t begin = static_cast<std::size_t>(token.data() - line.data());
        if (begin + token.size() < cursor) {
            before.push_back(token);
        } else if (begin <= cursor) {
            result.wordStart = begin;
            break;
        } else {
            break;
        }
    }
    result.prefix = std::string(line.substr(result.wordStart, cursor - result.wordStart));
    std::string_view prefix = result.prefix;

    Wanted wanted = wantedAfter(before, engine.courseAlgebra());
    // Views into the catalogue and the word lists until the end, so that a
    // Tab over a catalogue of many attributes copies only what it offers.
    std::vector<std::string_view> out;
    std::deque<std::string> scripts;
    if (wanted.commands) {
        for (std::string_view phrase : phrases().commands) {
            addMatching(out, phrase, prefix);
        }
    }
    if (wanted.expressionWords) {
        for (const grammar::FormWord& form : grammar::kFormWords) {
            addMatching(out, form.word, prefix);
        }
    }
    if (wanted.relations) {
        engine.forEachRelation(
            [&](const Relation& relation) { addName(out, relation.nameRef(), prefix); });
    }
    if (wanted.operators) {
        for (const grammar::ComparisonWord& comparison : grammar::kComparisons) {
            addMatching(out, comparison.word, prefix);
        }
    }
    for (std::string_view word : wanted.keywords) {
        addMatching(out, word, prefix);
    }
    for (std::string_view column : wanted.columns) {
        addMatching(out, column, prefix);
    }
    if (wanted.scripts) {
        addScripts(scripts, folder, prefix);
        out.insert(out.end(), scripts.begin(), scripts.end());
    }
    if (wanted.attributes) {
        std::vector<std::string_view> attributes;
        addAttributes(attributes, engine, tokens, prefix);
        out.insert(out.end(), attributes.begin(), attributes.end());
    }
    sortUnique(out);
    result.candidates.assign(out.begin(), out.end());
    return result;
}

std::string commonPrefix(const std::vector<std::string>& candidates) {
    if (candidates.empty()) {
        return {};
    }
    std::string_view common = candidates.front();
    for (const std::string& candidate : candidates) {
        std::size_t i = 0;
        while (i < common.size() && i < candidate.size() && common[i] == candidate[i]) {
            ++i;
        }
        common = common.substr(0, i);
    }
    // Never end inside a character of several bytes: when a candidate goes
    // on with a continuation byte, the character it continues is left out.
    // (Bytes that are no UTF-8 at all are kept: they are what was typed.)
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    bool split = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& c) {
        return c.size() > common.size() && continuation(c[common.size()]);
    });
    if (split) {
        std::size_t lead = common.size();
        while (lead > 0 && common.size() - lead < 3 && continuation(common[lead - 1])) {
            --lead;
        }
        if (lead > 0 && (static_cast<unsigned char>(common[lead - 1]) & 0xC0) == 0xC0) {
            common = common.substr(0, lead - 1);
        }
    }
    return std::string(common);
}

bool wantsBlankAfter(std::string_view candidate) {
    return !candidate.ends_with('(') && !candidate.ends_with('/');
}

namespace {
// Columns a text takes on the screen: one per character.
std::size_t screenWidth(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}
}  // namespace

std::string layoutColumns(const std::vector<std::string>& candidates, std::size_t width) {
    std::size_t widest = 0;
    for (const std::string& candidate : candidates) {
        widest = std::max(widest, screenWidth(candidate));
    }
    std::size_t columnWidth = widest + 2;
    std::size_t columns = std::max<std::size_t>(1, width / columnWidth);
    std::size_t rows = (candidates.size() + columns - 1) / columns;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        // Down the columns first, as ls lists.
        for (std::size_t i = row; i < candidates.size(); i += rows) {
            line += candidates[i];
            line.append(columnWidth - screenWidth(candidates[i]), ' ');
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line;
        text += '\n';
    }
    return text;
}
