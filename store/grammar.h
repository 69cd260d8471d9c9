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

#include <cstddef>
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

// The entry of `table` whose word is `token`, or nullptr.
template <class Entry, std::size_t N>
constexpr const Entry* entryNamed(const Entry (&table)[N], std::string_view token) {
    for (const Entry& entry : table) {
        if (entry.word == token) {
            return &entry;
        }
    }
    return nullptr;
}

// The command whose first word `token` is, or nullptr.
constexpr const CommandWords* commandNamed(std::string_view token) {
    return entryNamed(kCommands, token);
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
// and three operators between two operands. The course algebra (below) adds
// three more operators.
enum class Form {
    Select,
    Project,
    Rename,
    Union,
    Difference,
    Product,
    Join,
    Intersection,
    Division
};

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
    const FormWord* named = entryNamed(kFormWords, token);
    return named != nullptr ? std::optional<Form>(named->form) : std::nullopt;
}

// Union, difference or product for + - *; nullopt for any other token.
constexpr std::optional<Form> operatorNamed(std::string_view token) {
    const FormWord* named = entryNamed(kOperators, token);
    return named != nullptr ? std::optional<Form>(named->form) : std::nullopt;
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
    return entryNamed(kComparisons, token);
}

// The course algebra, a mode of its own (engine/run_settings.h): the forms
// above and three more, each written as an ASCII word or as the symbol
// courses use, nested freely; conditions that combine comparisons. Its words
// are reserved in that mode only: the language as it stands reads none of them.
namespace course {

// The words of `.algebra WORD`: the course algebra, or the language's own.
inline constexpr std::string_view kAlgebraCommand = ".algebra";
inline constexpr std::string_view kCourseWord = "course";
inline constexpr std::string_view kOwnWord = "spec";
// `.sql expression ;`: the SQL of an expression.
inline constexpr std::string_view kSqlCommand = ".sql";
// The first line of a script saved in the course algebra.
inline constexpr std::string_view kCourseScriptLine = ".algebra course ;";

// How tightly an operator binds its operands: select, project and rename
// bind first, then product, join and division, then intersection, then
// union and difference; operators of one level group from the left.
enum class Level { Unary, Multiplying, Intersecting, Adding };

struct OperatorWord {
    std::string_view word;
    Form form;
    Level level;
};

inline constexpr std::string_view kJoin = "join";
inline constexpr std::string_view kIntersect = "intersect";
inline constexpr std::string_view kDivide = "divide";

inline constexpr OperatorWord kOperators[] = {
    {kSelect, Form::Select, Level::Unary},
    {"\u03c3", Form::Select, Level::Unary},  // σ
    {kProject, Form::Project, Level::Unary},
    {"\u03c0", Form::Project, Level::Unary},  // π
    {kRename, Form::Rename, Level::Unary},
    {"\u03c1", Form::Rename, Level::Unary},  // ρ
    {kProduct, Form::Product, Level::Multiplying},
    {"\u00d7", Form::Product, Level::Multiplying},  // ×
    {kJoin, Form::Join, Level::Multiplying},
    {"\u22c8", Form::Join, Level::Multiplying},  // ⋈
    {"\u2a1d", Form::Join, Level::Multiplying},  // ⨝, the join sign pasted from some texts
    {"/", Form::Division, Level::Multiplying},
    {kDivide, Form::Division, Level::Multiplying},
    {"\u00f7", Form::Division, Level::Multiplying},  // ÷
    {"&", Form::Intersection, Level::Intersecting},
    {kIntersect, Form::Intersection, Level::Intersecting},
    {"\u2229", Form::Intersection, Level::Intersecting},  // ∩
    {kUnion, Form::Union, Level::Adding},
    {"\u222a", Form::Union, Level::Adding},  // ∪
    {kDifference, Form::Difference, Level::Adding},
    {"\u2212", Form::Difference, Level::Adding},  // −, the minus sign
};

// The operator `token` is, or nullptr.
constexpr const OperatorWord* operatorNamed(std::string_view token) {
    return entryNamed(kOperators, token);
}

// The word and symbol of a form, as the explanations and the help print them.
struct FormSpelling {
    Form form;
    std::string_view word;
    std::string_view symbol;
};
inline constexpr FormSpelling kSpellings[] = {
    {Form::Select, kSelect, "\u03c3"},
    {Form::Project, kProject, "\u03c0"},
    {Form::Rename, kRename, "\u03c1"},
    {Form::Union, kUnion, "\u222a"},
    {Form::Difference, kDifference, "\u2212"},
    {Form::Product, kProduct, "\u00d7"},
    {Form::Join, kJoin, "\u22c8"},
    {Form::Intersection, kIntersect, "\u2229"},
    {Form::Division, kDivide, "\u00f7"},
};

constexpr const FormSpelling& spellingOf(Form form) {
    for (const FormSpelling& s : kSpellings) {
        if (s.form == form) {
            return s;
        }
    }
    return kSpellings[0];
}

// The connectives of a condition: not binds tightest, then and, then or.
enum class Connective { And, Or, Not };
struct ConnectiveWord {
    std::string_view word;
    Connective connective;
};
inline constexpr ConnectiveWord kConnectives[] = {
    {"and", Connective::And}, {"\u2227", Connective::And},  // ∧
    {"or", Connective::Or},   {"\u2228", Connective::Or},   // ∨
    {"not", Connective::Not}, {"\u00ac", Connective::Not},  // ¬
};

constexpr std::optional<Connective> connectiveNamed(std::string_view token) {
    const ConnectiveWord* named = entryNamed(kConnectives, token);
    return named != nullptr ? std::optional<Connective>(named->connective) : std::nullopt;
}

// The comparisons: the language's six, and the forms courses write for them.
// In the course algebra the orderings compare integers or texts alike, and
// == and != compare integers by value.
inline constexpr ComparisonWord kComparisons[] = {
    {"==", Comparison::Equal, false},       {"=", Comparison::Equal, false},
    {"!=", Comparison::NotEqual, false},    {"\u2260", Comparison::NotEqual, false},     // ≠
    {">=", Comparison::GreaterEqual, true}, {"\u2265", Comparison::GreaterEqual, true},  // ≥
    {"<=", Comparison::LessEqual, true},    {"\u2264", Comparison::LessEqual, true},     // ≤
    {">", Comparison::Greater, true},       {"<", Comparison::Less, true},
};

constexpr const ComparisonWord* comparisonNamed(std::string_view token) {
    return entryNamed(kComparisons, token);
}

// In a renaming list, `new <- old` (or `new ← old`) renames one attribute by name.
inline constexpr std::string_view kRenameArrow = "\u2190";  // ←

}  // namespace course

}  // namespace grammar
