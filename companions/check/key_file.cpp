// Reading a key; see key_file.h.
#include "companions/check/key_file.h"

#include <toml++/toml.h>
#include <algorithm>

#include "companions/check/messages.h"
#include "engine/command_text.h"
#include "store/grammar.h"
#include "store/messages.h"

namespace m = msg::check;

namespace {

// The operators as a key names them: the language's own words for the forms
// and the operators, and a word for each operator.
constexpr std::pair<std::string_view, Form> kOperators[] = {
    {grammar::kSelect, Form::Select},   {grammar::kProject, Form::Project},
    {grammar::kRename, Form::Rename},   {"union", Form::Union},
    {"difference", Form::Difference},   {"product", Form::Product},
    {grammar::kUnion, Form::Union},     {grammar::kDifference, Form::Difference},
    {grammar::kProduct, Form::Product},
};

// A fault in the key, with the line it stands on.
struct KeyError {
    std::size_t line;
    std::string text;
};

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

[[noreturn]] void fail(const toml::node& node, std::string text) {
    throw KeyError{lineOf(node), std::move(text)};
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool oneToken(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), isWhiteSpace) &&
           text.find('"') == std::string_view::npos;
}

std::string stringOf(const toml::node& node, std::string_view key) {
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
    if (array == nullptr || array->empty()) {
        fail(node, std::string(key) + std::string(m::kKeyNotTexts));
    }
    std::vector<std::string> texts;
    for (const toml::node& item : *array) {
        texts.push_back(stringOf(item, key));
    }
    return texts;
}

double numberOf(const toml::node& node, std::string_view key) {
    if (auto number = node.value<double>(); number && *number >= 0) {
        return *number;
    }
    fail(node, std::string(key) + std::string(m::kKeyNotNumber));
}

double timeLimitOf(const toml::node& node) {
    double seconds = numberOf(node, "time_limit");
    if (seconds <= 0) {
        fail(node, std::string(m::kTimeLimitZero));
    }
    return seconds;
}

bool flagOf(const toml::node& node, std::string_view key) {
    if (auto flag = node.value<bool>()) {
        return *flag;
    }
    fail(node, std::string(key) + std::string(m::kKeyNotFlag));
}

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

std::vector<std::string> databasesOf(const toml::node& node, const std::string& folder) {
    std::vector<std::string> databases;
    for (std::string script : stringsOf(node, "databases")) {
        if (script.ends_with(".txt")) {
            script.resize(script.size() - 4);
        }
        if (!oneToken(script)) {
            fail(node, std::string(m::kDatabaseNameBlank));
        }
        databases.push_back(script.starts_with('/') ? script : folder + script);
    }
    return databases;
}

// The defaults at the top of the key, which every exercise starts from.
Exercise defaultsOf(const toml::table& top, const std::string& folder) {
    Exercise defaults;
    for (const auto& [name, node] : top) {
        std::string_view key = name.str();
        if (key == "exercise") {
            continue;
        }
        if (key == "databases") {
            defaults.databases = databasesOf(node, folder);
        } else if (key == "set") {
            defaults.asSets = flagOf(node, key);
        } else if (key == "search") {
            defaults.search = static_cast<std::size_t>(numberOf(node, key));
        } else if (key == "time_limit") {
            defaults.timeLimit = timeLimitOf(node);
        } else {
            fail(node, backquoted(key) + std::string(m::kUnknownTopKey));
        }
    }
    return defaults;
}

Exercise exerciseOf(const toml::table& table, Exercise exercise, const std::string& folder) {
    exercise.answers.clear();
    bool named = false;
    for (const auto& [name, node] : table) {
        std::string_view key = name.str();
        if (key == "name") {
            exercise.name = stringOf(node, key);
            named = true;
            if (!oneToken(exercise.name)) {
                fail(node, std::string(m::kExerciseNameBlank));
            }
        } else if (key == "points") {
            exercise.points = numberOf(node, key);
        } else if (key == "databases") {
            exercise.databases = databasesOf(node, folder);
        } else if (key == "answers") {
            exercise.answers = stringsOf(node, key);
        } else if (key == "set") {
            exercise.asSets = flagOf(node, key);
        } else if (key == "search") {
            exercise.search = static_cast<std::size_t>(numberOf(node, key));
        } else if (key == "time_limit") {
            exercise.timeLimit = timeLimitOf(node);
        } else if (key == "must_use") {
            exercise.mustUse = operatorsOf(node, key);
        } else if (key == "must_not_use") {
            exercise.mustNotUse = operatorsOf(node, key);
        } else {
            fail(node, backquoted(key) + std::string(m::kUnknownExerciseKey));
        }
    }
    if (!named) {
        fail(table, std::string(m::kExerciseNoName));
    }
    if (exercise.answers.empty()) {
        fail(table, exercise.name + std::string(m::kExerciseNoAnswer));
    }
    if (exercise.databases.empty()) {
        fail(table, exercise.name + std::string(m::kExerciseNoDatabase));
    }
    return exercise;
}

}  // namespace

std::string_view operatorName(Form form) {
    for (const auto& [name, f] : kOperators) {
        if (f == form) {
            return name;
        }
    }
    return {};
}

bool readKey(const std::string& path, Key& key, std::string& error) {
    try {
        toml::table top = toml::parse_file(path);
        std::string folder = folderOf(path);
        Exercise defaults = defaultsOf(top, folder);
        const toml::array* exercises = top["exercise"].as_array();
        if (exercises == nullptr || exercises->empty()) {
            error = path + ": " + std::string(m::kKeyNoExercise);
            return false;
        }
        for (const toml::node& node : *exercises) {
            const toml::table* table = node.as_table();
            if (table == nullptr) {
                fail(node, std::string(m::kExerciseNotTable));
            }
            Exercise exercise = exerciseOf(*table, defaults, folder);
            for (const Exercise& earlier : key.exercises) {
                if (earlier.name == exercise.name) {
                    fail(node, exercise.name + std::string(m::kExerciseTwice));
                }
            }
            key.exercises.push_back(std::move(exercise));
        }
        return true;
    } catch (const toml::parse_error& failure) {
        error = path;
        if (failure.source().begin.line > 0) {
            error += std::string(m::kLine) + std::to_string(failure.source().begin.line);
        }
        error += ": ";
        error += failure.description();
    } catch (const KeyError& failure) {
        error = path + std::string(m::kLine) + std::to_string(failure.line) + ": " + failure.text;
    }
    key.exercises.clear();
    return false;
}
