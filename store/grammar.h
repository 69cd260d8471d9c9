// The words of the command language, each written once.
//
// Everything that reads, writes or offers the language takes its words from
// here: the dispatcher routes on the command words, SAVE leaves out the lines
// of the commands marked so, the handlers and the evaluators read the
// keywords, forms, operators and comparisons, and Tab completion, the
// recovery file and dbms-explain offer or recognise the same words, so none
// of them can know a word the others do not. Every word is compared exactly,
// case included.
//
// The tables are constexpr arrays of string_view, and a lookup is a short
// loop of comparisons that the compiler unrolls, as cheap as the literal
// comparisons it stands for. The file sits at the bottom of the layers, beside
// the messages, because the store needs its type words too (an attribute
// prints a VARCHAR type with its length).
#pragma once

#include <optional>
#include <string_view>

namespace grammar {

// Command words. A line is a command when its first token is one of these;
// a two-word command needs its second word next, which its handler checks.
inline constexpr std::string_view kInsert = "INSERT";
inline constexpr std::string_view kInto = "INTO";
inline constexpr std::string_view kCreate = "CREATE";
inline constexpr std::string_view kTable = "TABLE";
inline constexpr std::string_view kDelete = "DELETE";
inline constexpr std::string_view kFrom = "FROM";  // also in VALUES FROM
inline constexpr std::string_view kUpdate = "UPDATE";
inline constexpr std::string_view kShow = "SHOW";
inline constexpr std::string_view kExit = "EXIT";
inline constexpr std::string_view kOpen = "OPEN";
inline constexpr std::string_view kSave = "SAVE";
inline constexpr std::string_view kClose = "CLOSE";

enum class Command { Insert, Create, Delete, Update, Show, Exit, Open, Save, Close };

struct CommandWords {
    std::string_view word;
    std::string_view secondWord;  // empty for a command of one word
    Command command;
    // SAVE leaves the lines of this command out of a script: replaying them
    // would write files, print or replay a script twice. CLOSE is written:
    // a replay closes what the session had closed, so the script rebuilds
    // the relations the session held and no older one of a name comes back.
    bool leftOutOfScripts;
};

inline constexpr CommandWords kCommands[] = {
    {kInsert, kInto, Command::Insert, false}, {kCreate, kTable, Command::Create, false},
    {kDelete, kFrom, Command::Delete, false}, {kUpdate, {}, Command::Update, false},
    {kShow, {}, Command::Show, true},         {kExit, {}, Command::Exit, false},
    {kOpen, {}, Command::Open, true},         {kSave, {}, Command::Save, true},
    {kClose, {}, Command::Close, false},
};

// The command whose first word `token` is, or nullptr.
constexpr const CommandWords* commandNamed(std::string_view token) {
    for (const CommandWords& command : kCommands) {
        if (command.word == token) {
            return &command;
        }
    }
    return nullptr;
}

// Keywords inside statements.
inline constexpr std::string_view kValues = "VALUES";      // INSERT INTO t VALUES FROM ...
inline constexpr std::string_view kRelation = "RELATION";  // ... VALUES FROM RELATION expression
inline constexpr std::string_view kSet = "SET";            // UPDATE t SET ( ... )
inline constexpr std::string_view kWhere = "WHERE";        // UPDATE, DELETE: WHERE ( condition )
inline constexpr std::string_view kPrimary = "PRIMARY";    // CREATE TABLE ... PRIMARY KEY ( ... )
inline constexpr std::string_view kKey = "KEY";
// The type words of CREATE TABLE: INTEGER, and VARCHAR with its length in
// parentheses, as in VARCHAR(20).
inline constexpr std::string_view kInteger = "INTEGER";
inline constexpr std::string_view kVarchar = "VARCHAR";

// A query: target <- expression ;
inline constexpr std::string_view kAssign = "<-";

// The forms of an expression: three words that take a list in parentheses,
// and three operators between two operands.
enum class Form { Select, Project, Rename, Union, Difference, Product };

inline constexpr std::string_view kSelect = "select";
inline constexpr std::string_view kProject = "project";
inline constexpr std::string_view kRename = "rename";
inline constexpr std::string_view kUnion = "+";
inline constexpr std::string_view kDifference = "-";
inline constexpr std::string_view kProduct = "*";

struct FormWord {
    std::string_view word;
    Form form;
};

inline constexpr FormWord kFormWords[] = {
    {kSelect, Form::Select}, {kProject, Form::Project}, {kRename, Form::Rename}};
inline constexpr FormWord kOperators[] = {
    {kUnion, Form::Union}, {kDifference, Form::Difference}, {kProduct, Form::Product}};

// select, project or rename for their word; nullopt for any other token.
constexpr std::optional<Form> formWordNamed(std::string_view token) {
    for (const FormWord& f : kFormWords) {
        if (f.word == token) {
            return f.form;
        }
    }
    return std::nullopt;
}

// Union, difference or product for + - *; nullopt for any other token.
constexpr std::optional<Form> operatorNamed(std::string_view token) {
    for (const FormWord& f : kOperators) {
        if (f.word == token) {
            return f.form;
        }
    }
    return std::nullopt;
}

// The six comparisons of a condition. == and != compare texts; the four
// orderings compare 32-bit integers and need INTEGER attributes.
enum class Comparison { Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less };

struct ComparisonWord {
    std::string_view word;
    Comparison comparison;
    bool ordering;
};

inline constexpr ComparisonWord kComparisons[] = {
    {"==", Comparison::Equal, false},       {"!=", Comparison::NotEqual, false},
    {">=", Comparison::GreaterEqual, true}, {"<=", Comparison::LessEqual, true},
    {">", Comparison::Greater, true},       {"<", Comparison::Less, true},
};

// The comparison `token` is, or nullptr.
constexpr const ComparisonWord* comparisonNamed(std::string_view token) {
    for (const ComparisonWord& c : kComparisons) {
        if (c.word == token) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace grammar
