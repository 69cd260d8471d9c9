// Tab completion; see completion.h.
#include "shell/completion.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <span>
#include <system_error>
#include <unordered_set>

#include "shell/tokenizer.h"

namespace {

using Tokens = std::span<const std::string_view>;

constexpr std::string_view kCommandWords[] = {
    "INSERT INTO", "CREATE TABLE", "DELETE FROM", "UPDATE", "SHOW", "SAVE", "OPEN", "CLOSE", "EXIT",
};
constexpr std::string_view kExpressionWords[] = {"select", "project", "rename"};
constexpr std::string_view kOperators[] = {"==", "!=", "<", ">", "<=", ">="};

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
Wanted inExpression(Tokens e) {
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
            bool opensList = (e[i] == "select" || e[i] == "project" || e[i] == "rename") &&
                             i + 1 < e.size() && e[i + 1] == "(";
            if (opensList) {
                mode = e[i] == "select" ? Mode::Condition : Mode::List;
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
    if (last == "(" || last == "+" || last == "-" || last == "*") {
        w.relations = w.expressionWords = true;
    } else if (listJustClosed) {
        w.relations = true;  // the operand after a list
    } else if (last == "select" || last == "project" || last == "rename") {
        w.keywords.push_back("(");
    }
    return w;
}

Wanted inCreate(Tokens b) {
    std::size_t n = b.size();
    if (n == 1) {
        return keywords({"TABLE"});
    }
    if (b[1] != "TABLE" || n == 2) {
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
            w.keywords = {"INTEGER", "VARCHAR("};
        }
        return w;
    }
    Tokens rest = b.subspan(std::min(i, n));
    if (rest.empty()) {
        w.keywords = {"PRIMARY KEY"};
    } else if (rest.size() == 1 && rest[0] == "PRIMARY") {
        w.keywords = {"KEY"};
    } else if (rest.size() == 2 && rest[0] == "PRIMARY" && rest[1] == "KEY") {
        w.keywords = {"("};
    } else if (rest.size() >= 3 && rest[0] == "PRIMARY" && rest[2] == "(" &&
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
        return keywords({"SET"});
    }
    if (b[2] != "SET") {
        return {};
    }
    auto where = std::find(b.begin() + 3, b.end(), "WHERE");
    if (where != b.end()) {
        return inCondition(Tokens(where + 1, b.end()));
    }
    Wanted w;
    std::string_view last = b.back();
    if (last == "SET" || last == ",") {
        w.attributes = true;
    } else if (b[n - 2] == "=" && last != "=") {
        w.attributes = true;  // a value ends an assignment
        w.keywords = {"WHERE"};
    } else if (last != "=") {
        w.keywords = {"="};
    }
    return w;
}

// What the tokens `b` before the word ask for.
Wanted wantedAfter(Tokens b) {
    Wanted w;
    std::size_t n = b.size();
    if (n == 0) {
        w.commands = w.relations = true;
        return w;
    }
    // A command word decides before "<-", as it does in the dispatcher.
    std::string_view first = b[0];
    bool command = std::find(std::begin(kCommandWords), std::end(kCommandWords), first) !=
                       std::end(kCommandWords) ||
                   first == "INSERT" || first == "CREATE" || first == "DELETE";
    if (!command && n >= 2 && b[1] == "<-") {
        return inExpression(b.subspan(2));
    }
    if (first == "INSERT") {
        if (n == 1) {
            return keywords({"INTO"});
        }
        if (b[1] != "INTO") {
            return {};
        }
        if (n == 2) {
            w.relations = true;
        } else if (n == 3) {
            w.keywords = {"VALUES FROM"};
        } else if (n == 4 && b[3] == "VALUES") {
            w.keywords = {"FROM"};
        } else if (n == 5 && b[3] == "VALUES" && b[4] == "FROM") {
            w.keywords = {"RELATION"};
        } else if (n >= 6 && b[3] == "VALUES" && b[4] == "FROM" && b[5] == "RELATION") {
            return inExpression(b.subspan(6));
        }
        return w;
    }
    if (first == "CREATE") {
        return inCreate(b);
    }
    if (first == "DELETE") {
        if (n == 1) {
            return keywords({"FROM"});
        }
        if (n == 2 && b[1] == "FROM") {
            w.relations = true;
        } else if (n == 3 && b[1] == "FROM") {
            w.keywords = {"WHERE"};
        } else if (n >= 4 && b[1] == "FROM" && b[3] == "WHERE") {
            return inCondition(b.subspan(4));
        }
        return w;
    }
    if (first == "UPDATE") {
        return inUpdate(b);
    }
    if (first == "SHOW") {
        return inExpression(b.subspan(1));
    }
    if (first == "CLOSE") {
        w.relations = n == 1;
        return w;
    }
    if (first == "OPEN" || first == "SAVE") {
        w.scripts = n == 1;
        return w;
    }
    if (n == 1 && first != "EXIT") {
        w.keywords = {"<-"};  // a query's target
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
                   entries->is_regular_file(kindError)) {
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

    Wanted wanted = wantedAfter(before);
    // Views into the catalogue and the word lists until the end, so that a
    // Tab over a catalogue of many attributes copies only what it offers.
    std::vector<std::string_view> out;
    std::deque<std::string> scripts;
    if (wanted.commands) {
        for (std::string_view word : kCommandWords) {
            addMatching(out, word, prefix);
        }
    }
    if (wanted.expressionWords) {
        for (std::string_view word : kExpressionWords) {
            addMatching(out, word, prefix);
        }
    }
    if (wanted.relations) {
        engine.forEachRelation(
            [&](const Relation& relation) { addName(out, relation.nameRef(), prefix); });
    }
    if (wanted.operators) {
        for (std::string_view op : kOperators) {
            addMatching(out, op, prefix);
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
