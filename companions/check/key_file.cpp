// Reading a key; see key_file.h.
#include "companions/check/key_file.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "companions/check/messages.h"
#include "companions/check/text_file.h"
#include "engine/command_text.h"
#include "language/algebra_command.h"
#include "store/grammar.h"

namespace m = msg::check;

namespace {

// The operators as a key names them: the language's own words for the forms
// and the operators, and a word for each operator.
constexpr std::pair<std::string_view, Form> kOperators[] = {
    {grammar::kSelect, Form::Select},
    {grammar::kProject, Form::Project},
    {grammar::kRename, Form::Rename},
    {"union", Form::Union},
    {"difference", Form::Difference},
    {"product", Form::Product},
    {grammar::kUnion, Form::Union},
    {grammar::kDifference, Form::Difference},
    {grammar::kProduct, Form::Product},
    {grammar::course::kJoin, Form::Join},
    {"intersection", Form::Intersection},
    {"division", Form::Division},
    {"&", Form::Intersection},
    {"/", Form::Division},
};

// Far beyond any class's: more would only be a mistake, or a way to make
// grading never end.
constexpr double kMostPoints = 1e6;
// This bound also keeps the cast in searchOf within the range of std::size_t.
constexpr double kMostSearch = 1e6;
constexpr double kMostSeconds = 1e6;
// A key is a small text file.
constexpr std::size_t kMostKeyBytes = std::size_t{4} << 20;

// A fault in the key, with the line it stands on.
struct KeyError {
    // Taken from the TOML node at fault; readKeyText puts it after the path in its error.
    std::size_t line;
    std::string text;
};

// Fifteen digits keep the limits out of exponent form: 1e6 prints as 1000000, where plain %g would
// give 1e+06. The longest result, with sign, point and exponent, fits the 32 bytes.
std::string numberText(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

// `text` in backquotes, as the notes of the explainer name tokens.
std::string backquoted(std::string_view text) {
    std::string out = "`";
    out += text;
    out += '`';
    return out;
}

std::size_t lineOf(const toml::node& node) {
    return node.source().begin.line;
}

// The one way out for a fault in a value. The throw passes through the readers and ends in
// readKeyText, which turns it into the error text. Being noreturn, it lets the functions below end
// in a call to it without returning a value.
[[noreturn]] void fail(const toml::node& node, std::string text) {
    throw KeyError{lineOf(node), std::move(text)};
}

// Keeps the slash so that a database name can be appended directly: "keys/a.toml" gives "keys/",
// "/a.toml" gives "/", and "a.toml" gives an empty folder.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Empty text is refused here as well, so callers need no separate test for it. A double quote is
// refused wherever it stands.
bool oneToken(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), isWhiteSpace) &&
           text.find('"') == std::string_view::npos;
}

bool hasControl(std::string_view text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // compare below 0x20, and make every accented name look like a control character.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string stringOf(const toml::node& node, std::string_view key) {
    // as_string gives null for a node of another type, so a number or an array is refused rather
    // than converted to text.
    const std::string* text = node.as_string() ? &node.as_string()->get() : nullptr;
    if (text == nullptr) {
        fail(node, std::string(key) + std::string(m::kKeyNotText));
    }
    return *text;
}

// A string, or an array of strings (at least one).
std::vector<std::string> stringsOf(const toml::node& node, std::string_view key) {
    if (node.is_string()) {
        return {stringOf(node, key)};
    }
    const toml::array* array = node.as_array();
    // Refusing an empty array means a list that was read has at least one entry, so exerciseOf can
    // take an empty list to mean that the key was not given.
    if (array == nullptr || array->empty()) {
        fail(node, std::string(key) + std::string(m::kKeyNotTexts));
    }
    std::vector<std::string> texts;
    for (const toml::node& item : *array) {
        // An item that is not a string is reported on its own line, which in an array over several
        // lines may be far below the key.
        texts.push_back(stringOf(item, key));
    }
    return texts;
}

// A finite number from 0 to `most`.
double numberOf(const toml::node& node, std::string_view key, double most) {
    // The optional is tested before it is dereferenced. A negative number, an infinity or a NaN
    // fails this condition and gets the same message as a value that is no number; only a finite
    // number above the limit is told the limit.
    if (auto number = node.value<double>(); number && std::isfinite(*number) && *number >= 0) {
        if (*number > most) {
            fail(node, msg::fill(m::kKeyTooLarge, key, numberText(most)));
        }
        return *number;
    }
    fail(node, std::string(key) + std::string(m::kKeyNotNumber));
}

std::size_t searchOf(const toml::node& node) {
    double tries = numberOf(node, "search", kMostSearch);
    // A count written as 20.0 passes and becomes 20; 1.5 differs from its floor, 1, and is
    // refused.
    if (tries != std::floor(tries)) {
        fail(node, std::string(m::kSearchNotWhole));
    }
    return static_cast<std::size_t>(tries);
}

double timeLimitOf(const toml::node& node) {
    double seconds = numberOf(node, "time_limit", kMostSeconds);
    // numberOf lets zero through, since it is valid for points and search; a time limit must be
    // above it.
    if (seconds <= 0) {
        fail(node, std::string(m::kTimeLimitZero));
    }
    return seconds;
}

bool flagOf(const toml::node& node, std::string_view key) {
    // This tests whether a boolean was found, not its value, so a given false is returned and does
    // not reach the failure below.
    if (auto flag = node.value<bool>()) {
        return *flag;
    }
    fail(node, std::string(key) + std::string(m::kKeyNotFlag));
}

// One of `choices`, as text.
template <std::size_t N>
std::string choiceOf(const toml::node& node, std::string_view key,
                     const std::string_view (&choices)[N]) {
    std::string text = stringOf(node, key);
    // The comparison is exact, case included. On a mismatch the message lists the choices in
    // quotes, for example "same", "any".
    if (std::find(std::begin(choices), std::end(choices), text) == std::end(choices)) {
        std::string list;
        for (std::string_view choice : choices) {
            list += list.empty() ? "" : ", ";
            list += '"';
            list += choice;
            list += '"';
        }
        fail(node, msg::fill(m::kKeyOneOf, key, list));
    }
    return text;
}

// The reader of attribute_order compares the chosen word with "any", so a change of that word has
// to be made in both places.
constexpr std::string_view kOrders[] = {"same", "any"};
constexpr std::string_view kAlgebras[] = {grammar::course::kCourseWord, grammar::course::kOwnWord};

// Different names of one operator fall together in the set: "union" and grammar::kUnion both
// insert Form::Union. An unknown name is reported on the line of the whole value, not of the
// single item.
std::set<Form> operatorsOf(const toml::node& node, std::string_view key) {
    std::set<Form> forms;
    for (const std::string& name : stringsOf(node, key)) {
        auto found = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [&name](const auto& entry) { return entry.first == name; });
        if (found == std::end(kOperators)) {
            fail(node, std::string(key) + ": " + backquoted(name) + std::string(m::kNotAnOperator));
        }
        forms.insert(found->second);
    }
    return forms;
}

std::vector<std::string> databasesOf(const toml::node& node) {
    std::vector<std::string> databases;
    // Each name is taken by value because the ending is cut off in place.
    for (std::string script : stringsOf(node, "databases")) {
        // Both spellings name the same script: "university.txt" becomes "university". Only one
        // ending is removed, and a bare ".txt" becomes empty, which oneToken then refuses.
        if (script.ends_with(".txt")) {
            script.resize(script.size() - 4);
        }
        if (!oneToken(script) || hasControl(script)) {
            fail(node, std::string(m::kDatabaseNameBlank));
        }
        databases.push_back(std::move(script));
    }
    return databases;
}

// Where a key may stand: before the exercises (a default for every one),
// in an exercise, or both.
enum Where { kTop = 1, kExercise = 2, kBoth = 3 };

struct KeyReader {
    std::string_view key;
    Where where;
    // Receives either the defaults or one exercise, and assigns the field outright, so an
    // exercise's own value replaces the default instead of adding to it.
    std::function<void(const toml::node&, Exercise&)> read;
};

// Every key of the file, in the order the messages list them.
const std::vector<KeyReader>& keyReaders() {
    // Built on the first call and shared afterwards. A new key needs only an entry here: readKeys
    // finds it by name, and keysAt puts it in the messages.
    static const std::vector<KeyReader> readers = {
        {"name", kExercise,
         [](const toml::node& node, Exercise& e) {
             e.name = stringOf(node, "name");
             if (!oneToken(e.name) || hasControl(e.name)) {
                 fail(node, std::string(m::kExerciseNameBlank));
             }
         }},
        {"points", kExercise,
         [](const toml::node& node, Exercise& e) {
             e.points = numberOf(node, "points", kMostPoints);
         }},
        {"databases", kBoth,
         [](const toml::node& node, Exercise& e) { e.databases = databasesOf(node); }},
        {"answers", kExercise,
         [](const toml::node& node, Exercise& e) { e.answers = stringsOf(node, "answers"); }},
        {"set", kBoth, [](const toml::node& node, Exercise& e) { e.asSets = flagOf(node, "set"); }},
        {"attribute_order", kBoth,
         [](const toml::node& node, Exercise& e) {
             e.anyOrder = choiceOf(node, "attribute_order", kOrders) == "any";
         }},
        {"search", kBoth, [](const toml::node& node, Exercise& e) { e.search = searchOf(node); }},
        {"time_limit", kBoth,
         [](const toml::node& node, Exercise& e) { e.timeLimit = timeLimitOf(node); }},
        {"algebra", kBoth,
         [](const toml::node& node, Exercise& e) {
             e.algebra = algebraWord(choiceOf(node, "algebra", kAlgebras));
         }},
        {"must_use", kExercise,
         [](const toml::node& node, Exercise& e) { e.mustUse = operatorsOf(node, "must_use"); }},
        {"must_not_use", kExercise,
         [](const toml::node& node, Exercise& e) {
             e.mustNotUse = operatorsOf(node, "must_not_use");
         }},
        {"visibility", kExercise,
         [](const toml::node& node, Exercise& e) {
             e.visibility = choiceOf(node, "visibility", kVisibilities);
         }},
    };
    return readers;
}

// "a, b and c": the keys that may stand at `where`.
std::string keysAt(Where where) {
    std::vector<std::string_view> keys;
    for (const KeyReader& reader : keyReaders()) {
        // The values of Where are bits, so a kBoth entry matches either place. For kTop the list
        // reads "databases, set, attribute_order, search, time_limit and algebra".
        if ((reader.where & where) != 0) {
            keys.push_back(reader.key);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            list += i + 1 == keys.size() ? " and " : ", ";
        }
        list += keys[i];
    }
    return list;
}

// Reads the keys of `table` that may stand at `where` into `exercise`.
void readKeys(const toml::table& table, Where where, Exercise& exercise) {
    // A toml::table is ordered by key, not by place in the file, so with several faults the one
    // reported need not be the first in the text.
    for (const auto& [name, node] : table) {
        std::string_view key = name.str();
        // The array of exercises is itself a key of the top table; readKeyText reads it after the
        // defaults. Inside an exercise the same word is refused as unknown.
        if (where == kTop && key == "exercise") {
            continue;
        }
        auto reader = std::find_if(keyReaders().begin(), keyReaders().end(),
                                   [key](const KeyReader& r) { return r.key == key; });
        // A known key in the wrong place, such as points before the exercises, is refused just
        // like an unknown one.
        if (reader == keyReaders().end() || (reader->where & where) == 0) {
            // A quoted TOML key may hold escaped control characters; these are replaced by a fixed
            // phrase so that they do not reach the message.
            std::string shown = hasControl(key) ? std::string(m::kKeyUnprintable) : backquoted(key);
            fail(node, msg::fill(where == kTop ? m::kUnknownTopKey : m::kUnknownExerciseKey, shown,
                                 keysAt(where)));
        }
        reader->read(node, exercise);
    }
}

// The second parameter is a copy of the defaults, so what one exercise sets does not carry over to
// the next.
Exercise exerciseOf(const toml::table& table, Exercise exercise) {
    exercise.answers.clear();
    exercise.name.clear();
    readKeys(table, kExercise, exercise);
    if (exercise.name.empty() && !table.contains("name")) {
        fail(table, std::string(m::kExerciseNoName));
    }
    if (exercise.answers.empty()) {
        fail(table, exercise.name + std::string(m::kExerciseNoAnswer));
    }
    // Reached with an empty list only when neither the defaults nor this exercise gave databases.
    if (exercise.databases.empty()) {
        fail(table, exercise.name + std::string(m::kExerciseNoDatabase));
    }
    return exercise;
}

}  // namespace

std::string_view operatorName(Form form) {
    // The first entry for a form wins, so the order of kOperators matters: "union" stands before
    // grammar::kUnion and is the name returned.
    for (const auto& [name, f] : kOperators) {
        if (f == form) {
            return name;
        }
    }
    return {};
}

bool readKey(const std::string& path, Key& key, std::string& error) {
    std::string text;
    std::string why;
    switch (readTextFile(path, kMostKeyBytes, text, why)) {
        case FileRead::Read:
            return readKeyText(text, path, key, error);
        case FileRead::Unreadable:
            error = path + ": " + why;
            return false;
        case FileRead::TooLarge:
            error = path + ": " + std::string(m::kKeyTooLong);
            return false;
    }
    return false;
}

bool readKeyText(const std::string& text, const std::string& path, Key& key, std::string& error) {
    key.path = path;
    key.folder = folderOf(path);
    // A Key used before must not keep its old exercises, also on the early return for a key
    // without any.
    key.exercises.clear();
    try {
        toml::table top = toml::parse(text, path);
        Exercise defaults;
        // The defaults must be complete before the loop, since each exercise starts as a copy of
        // them. They count for all exercises.
        readKeys(top, kTop, defaults);
        const toml::array* exercises = top["exercise"].as_array();
        // The pointer is also null when exercise is not an array, as with a single [exercise]
        // table in place of [[exercise]].
        if (exercises == nullptr || exercises->empty()) {
            error = path + ": " + std::string(m::kKeyNoExercise);
            return false;
        }
        for (const toml::node& node : *exercises) {
            const toml::table* table = node.as_table();
            if (table == nullptr) {
                fail(node, std::string(m::kExerciseNotTable));
            }
            Exercise exercise = exerciseOf(*table, defaults);
            for (const Exercise& earlier : key.exercises) {
                // Names must differ because an answer is found by the name it stores. The fault is
                // reported at the later of the two.
                if (earlier.name == exercise.name) {
                    fail(node, exercise.name + std::string(m::kExerciseTwice));
                }
            }
            key.exercises.push_back(std::move(exercise));
        }
        return true;
    } catch (const toml::parse_error& failure) {
        error = path;
        // The line is named only when the parser gives one; a position of zero means it has none.
        if (failure.source().begin.line > 0) {
            error += std::string(m::kLine) + std::to_string(failure.source().begin.line);
        }
        error += ": ";
        error += failure.description();
    } catch (const KeyError& failure) {
        error = path + std::string(m::kLine) + std::to_string(failure.line) + ": " + failure.text;
    }
    // Exercises read before the fault are dropped, so a failed read leaves none: a fault in the
    // third also discards the first two.
    key.exercises.clear();
    return false;
}
