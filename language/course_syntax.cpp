// Reading course-algebra expressions; see course_syntax.h.
#include "language/course_syntax.h"

#include <algorithm>
#include <string>

#include "engine/stack_room.h"
#include "engine/statement_error.h"
#include "language/condition.h"
#include "language/course_texts.h"
#include "language/expression.h"
#include "store/messages.h"

namespace course {

using grammar::course::Level;

namespace {

// Marks an entry of match_ that has no partner: a "(" left unclosed, and equally a token that is
// not a "(".
constexpr std::size_t kNone = SIZE_MAX;

// Reads by recursive descent over an array of tokens. at_ moves only forward, so where a "(" could
// mean two things the reader looks past its ")" through match_ instead of trying one reading and
// going back. level() works down through the two-operand operators to unary() and primary();
// condition(), conjunction() and negation() do the same inside conditions. The nodes keep views
// into the line, so the line must outlive the tree.
class Reader {
  public:
    Reader(TokenList tokens, const Statement& statement) : statement_(statement) {
        // A stack of the indexes of "(" still open. For the tokens ( a ( b ) ; the entry match_[2]
        // becomes 4, while match_[0] stays kNone; a ")" with nothing open is passed over here and
        // refused during the reading.
        std::vector<std::size_t> open;
        for (std::string_view token : tokens) {
            tokens_.push_back(token);
            match_.push_back(kNone);
            if (token == "(") {
                open.push_back(tokens_.size() - 1);
            } else if (token == ")" && !open.empty()) {
                match_[open.back()] = tokens_.size() - 1;
                open.pop_back();
            }
        }
    }

    std::unique_ptr<Node> whole() {
        std::unique_ptr<Node> root = expression();
        std::string_view next = peek();
        // The ";" has to be the last token as well as the next one.
        if (next == ";" && at_ + 1 == tokens_.size()) {
            return root;
        }
        if (next == ")") {
            refuse(next, msg::course::kUnmatchedClose);
        }
        refuse(next, msg::fill(msg::course::kNoOperator, next));
    }

  private:
    // The token `ahead` places on; the empty text past the end.
    std::string_view peek(std::size_t ahead = 0) const {
        // The default view has a null data pointer, which refuse() takes as the sign to put the
        // caret at here() instead.
        return at_ + ahead < tokens_.size() ? tokens_[at_ + ahead] : std::string_view();
    }
    // The empty token after the last stands at the line's end.
    std::string_view here() const {
        if (at_ < tokens_.size()) {
            return tokens_[at_];
        }
        // An empty view into the line itself, not a default one, so that the caret has a position
        // after the last character.
        std::string_view line = statement_.line();
        return line.substr(line.size());
    }
    [[noreturn]] void refuse(std::string_view token, std::string_view message) const {
        statement_.refuseAt(token.data() != nullptr ? token : here(), std::string(message));
    }

    // One level deeper in parentheses or prefixes, within the language's
    // bound and the stack the process has.
    struct Deeper {
        explicit Deeper(Reader& reader) : reader_(reader) {
            // The test comes before the increment, so depth_ cannot pass kMaxNesting. Prefixes,
            // parentheses and conditions share this one count, since they all use the same stack.
            if (reader_.depth_ >= kMaxNesting || stackNearlyFull()) {
                refuseWith(msg::kTooDeep, reader_.depth_);
            }
            ++reader_.depth_;
        }
        ~Deeper() { --reader_.depth_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        Reader& reader_;
    };

    static const grammar::course::OperatorWord* operatorAt(std::string_view token, Level level) {
        const grammar::course::OperatorWord* word = grammar::course::operatorNamed(token);
        // An operator of another level gives nullptr, which ends the loop in level() and leaves
        // the token for a caller further up.
        return word != nullptr && word->level == level ? word : nullptr;
    }

    // Whether `token` can begin an operand: "(", a prefix word or a name.
    static bool beginsOperand(std::string_view token) {
        return token == "(" || operatorAt(token, Level::Unary) != nullptr ||
               (!token.empty() && !reserved(token));
    }

    // After a "(" at `open`: is it a list (a condition, names) that an
    // operand follows, rather than a parenthesised operand?
    bool listBeforeOperand(std::size_t open) const {
        std::size_t close = match_[open];
        // In r join ( a == b ) s the token after ")" is s, so the parentheses hold a condition. In
        // r join ( s ) * t it is *, which begins no operand, so ( s ) is itself the operand.
        return close != kNone && close + 1 < tokens_.size() && beginsOperand(tokens_[close + 1]);
    }

    // The tokens strictly inside the parentheses opened at `open`.
    TokenList inside(std::size_t open) const {
        // The list is cut out of the line by pointers, so the tokens must be views into the
        // statement's own line. An unclosed "(" takes everything to the line's end.
        std::size_t close = match_[open];
        const char* begin = tokens_[open].data() + tokens_[open].size();
        const char* end = close == kNone ? statement_.line().data() + statement_.line().size()
                                         : tokens_[close].data();
        if (end < begin) {
            return TokenList();
        }
        return TokenList(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    }

    void expectClose() {
        if (peek() != ")") {
            refuse(here(), msg::kMissingParenthesis);
        }
        ++at_;
    }

    static std::size_t heightOf(const Node& node) {
        std::size_t height = 0;
        for (const auto& operand : node.operands) {
            height = std::max(height, operand->height);
        }
        // Each operand already stores its own height, so the tree below need not be walked again.
        return height + 1;
    }

    std::unique_ptr<Node> operatorNode(Form form, std::string_view token) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Operator;
        node->form = form;
        node->token = token;
        return node;
    }

    // Adds `operand` to `node`; refuses a tree too deep to walk.
    void attach(Node& node, std::unique_ptr<Node> operand) {
        node.operands.push_back(std::move(operand));
        node.height = heightOf(node);
        // A chain such as a + b + c opens no parenthesis, so Deeper does not count it, yet its
        // tree leans left and grows by one with each operator: a has height 1, a + b has 2, the
        // whole has 3.
        if (node.height > static_cast<std::size_t>(kMaxNesting)) {
            refuseWith(msg::kTooDeep, kMaxNesting);
        }
    }

    std::unique_ptr<Node> expression() { return level(Level::Adding); }

    std::unique_ptr<Node> level(Level which) {
        if (which == Level::Unary) {
            return unary();
        }
        // Relies on the numeric order of Level: one less must be the next tighter binding, with
        // Unary reached last.
        Level below = static_cast<Level>(static_cast<int>(which) - 1);
        std::unique_ptr<Node> left = level(below);
        while (const grammar::course::OperatorWord* op = operatorAt(peek(), which)) {
            std::unique_ptr<Node> node = operatorNode(op->form, peek());
            ++at_;
            if (op->form == Form::Join && peek() == "(" && listBeforeOperand(at_)) {
                // Must come before at_ moves on, because inside() needs the index of the "("
                // itself.
                node->list = inside(at_);
                ++at_;
                node->condition = condition();
                expectClose();
            }
            attach(*node, std::move(left));
            // The right operand is read one level tighter and the result becomes the next left
            // one, so a - b - c is read as ( a - b ) - c.
            attach(*node, level(below));
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> unary() {
        const grammar::course::OperatorWord* op = operatorAt(peek(), Level::Unary);
        if (op == nullptr) {
            return primary();
        }
        // Stays in force until the operand has been read too, so a run of prefixes counts one
        // level for each.
        Deeper deeper(*this);
        std::unique_ptr<Node> node = operatorNode(op->form, peek());
        ++at_;
        // The list of rename is optional, so renaming() deals with its own parentheses; the other
        // prefixes require theirs.
        if (op->form == Form::Rename) {
            renaming(*node);
        } else {
            if (peek() != "(") {
                refuse(here(), msg::fill(msg::course::kParenthesisAfter, node->token));
            }
            node->list = inside(at_);
            ++at_;
            if (op->form == Form::Select) {
                node->condition = condition();
            } else {
                attributeList(*node);
            }
            expectClose();
        }
        // The operand is again a unary, so a prefix binds tighter than any two-operand operator:
        // project ( a ) r + s projects r alone.
        attach(*node, unary());
        return node;
    }

    std::unique_ptr<Node> primary() {
        std::string_view token = peek();
        if (token == "(") {
            Deeper deeper(*this);
            ++at_;
            std::unique_ptr<Node> inner = expression();
            expectClose();
            // Parentheses leave no node of their own; the shape of the tree keeps the grouping.
            return inner;
        }
        if (token.empty() || reserved(token)) {
            refuse(here(), msg::course::kOperandMissing);
        }
        auto node = std::make_unique<Node>();
        node->token = token;
        ++at_;
        return node;
    }

    // A name of project's list or rename's: any token that is not reserved.
    std::string_view name(std::string_view missing) {
        std::string_view token = peek();
        if (token.empty() || reserved(token)) {
            refuse(here(), missing);
        }
        ++at_;
        return token;
    }

    // project ( a , b ): the names, commas between them optional.
    void attributeList(Node& node) {
        if (peek() == ")") {
            refuse(here(), msg::course::kAttributeMissing);
        }
        // Needs no test for the end of the tokens: name() refuses an empty token. It refuses a
        // comma too, so a leading, doubled or trailing comma does not pass.
        while (peek() != ")") {
            if (peek() == "," && !node.names.empty()) {
                ++at_;
            }
            node.names.push_back(name(msg::course::kAttributeMissing));
        }
    }

    static bool isArrow(std::string_view token) {
        return token == grammar::kAssign || token == grammar::course::kRenameArrow;
    }

    // rename [ relation ] [ ( names ) ], before its operand.
    void renaming(Node& node) {
        if (peek() != "(") {
            node.relation = name(msg::course::kNameMissing);
            // In rename s r the name s is followed by the operand at once, and in rename s ( r ) ;
            // the parentheses are that operand. Only when an operand follows the ")" do they hold
            // names. Without a relation name first, "(" opens the list with no such test.
            if (peek() != "(" || !listBeforeOperand(at_)) {
                return;
            }
        }
        node.list = inside(at_);
        ++at_;
        bool pairs = false;
        while (peek() != ")") {
            if (peek() == "," && !node.names.empty()) {
                ++at_;
            }
            std::string_view newName = name(msg::course::kNameMissing);
            bool pair = isArrow(peek());
            // The first entry settles whether the list holds pairs; later ones must agree with it.
            if (!node.names.empty() && pair != pairs) {
                refuse(here(), msg::course::kMixedRenaming);
            }
            pairs = pair;
            node.names.push_back(newName);
            if (pair) {
                ++at_;
                // Keeps olds in step with names: ( x <- a , y <- b ) gives names x, y and olds a,
                // b. A list of plain names leaves olds empty.
                node.olds.push_back(name(msg::course::kAttributeMissing));
            }
        }
        expectClose();
    }

    // Expects the current token to be the connective and steps over it. The caller must then set
    // second and raise the height if that side is the taller.
    std::unique_ptr<Condition> connective(grammar::course::Connective which,
                                          std::unique_ptr<Condition> first) {
        // A chain of connectives is a tree as deep as it is long.
        if (first->height >= static_cast<std::size_t>(kMaxNesting)) {
            refuseWith(msg::kTooDeep, kMaxNesting);
        }
        auto node = std::make_unique<Condition>();
        node->height = first->height + 1;
        node->kind =
            which == grammar::course::Connective::And ? Condition::Kind::And : Condition::Kind::Or;
        node->token = peek();
        ++at_;
        node->first = std::move(first);
        return node;
    }

    std::unique_ptr<Condition> condition() {
        std::unique_ptr<Condition> left = conjunction();
        // An or takes whole conjunctions on both sides, so p or q and r is read as p or ( q and r
        // ).
        while (grammar::course::connectiveNamed(peek()) == grammar::course::Connective::Or) {
            std::unique_ptr<Condition> node =
                connective(grammar::course::Connective::Or, std::move(left));
            node->second = conjunction();
            // For p or q and r, connective() set the height to 2 from p; the right side has height
            // 2, so the node becomes 3.
            node->height = std::max(node->height, node->second->height + 1);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Condition> conjunction() {
        std::unique_ptr<Condition> left = negation();
        while (grammar::course::connectiveNamed(peek()) == grammar::course::Connective::And) {
            std::unique_ptr<Condition> node =
                connective(grammar::course::Connective::And, std::move(left));
            node->second = negation();
            node->height = std::max(node->height, node->second->height + 1);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Condition> negation() {
        Deeper deeper(*this);
        if (grammar::course::connectiveNamed(peek()) == grammar::course::Connective::Not) {
            auto node = std::make_unique<Condition>();
            node->kind = Condition::Kind::Not;
            node->token = peek();
            ++at_;
            // Calls negation() and not condition(), so not p and q negates p alone.
            node->first = negation();
            node->height = node->first->height + 1;
            return node;
        }
        // A "(" here opens a condition; value() refuses one, so a single value cannot be put in
        // parentheses.
        if (peek() == "(") {
            ++at_;
            std::unique_ptr<Condition> inner = condition();
            expectClose();
            return inner;
        }
        auto node = std::make_unique<Condition>();
        node->left = value();
        std::string_view op = peek();
        const grammar::ComparisonWord* comparison = grammar::course::comparisonNamed(op);
        if (comparison == nullptr) {
            // When the tokens have run out there is no text to quote, so the message names ";"
            // instead.
            refuse(here(), msg::fill(msg::course::kComparisonMissing, op.empty() ? ";" : op));
        }
        node->token = op;
        node->comparison = comparison->comparison;
        ++at_;
        node->right = value();
        return node;
    }

    Value value() {
        std::string_view token = peek();
        // Connectives and comparisons are refused here, or the and in a == and would be taken for
        // an attribute.
        if (token.empty() || token == ";" || token == "(" || token == ")" ||
            grammar::course::connectiveNamed(token) ||
            grammar::course::comparisonNamed(token) != nullptr) {
            refuse(here(), msg::course::kValueMissing);
        }
        ++at_;
        Value v;
        v.token = token;
        if (token.front() == '"') {
            v.kind = Value::Kind::Text;
            v.text = std::string(literalText(token));
            std::optional<std::int32_t> number = wholeInteger(v.text);
            v.readsAsInteger = number.has_value();
            // A 0 may also stand for a text that is no integer, so readsAsInteger must be looked
            // at before number.
            v.number = number.value_or(0);
            return v;
        }
        std::string_view unsigned_ =
            token.front() == '-' || token.front() == '+' ? token.substr(1) : token;
        // A sign with nothing after it is not a number and falls through to Attribute.
        bool digits = !unsigned_.empty() &&
                      unsigned_.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) {
            // An integer, unless an attribute has this name (the check decides).
            std::optional<std::int32_t> number = wholeInteger(token);
            v.kind = Value::Kind::Integer;
            v.text = std::string(token);
            // Digits too large for 32 bits, such as 99999999999, still give an Integer, with
            // readsAsInteger false and the digits kept in text.
            v.readsAsInteger = number.has_value();
            v.number = number.value_or(0);
            return v;
        }
        v.kind = Value::Kind::Attribute;
        return v;
    }

    // Runs parallel to match_: one index serves both.
    std::vector<std::string_view> tokens_;
    std::vector<std::size_t> match_;  // of each "(": its ")", or kNone
    std::size_t at_ = 0;
    int depth_ = 0;
    const Statement& statement_;
};

}  // namespace

bool reserved(std::string_view token) {
    return token == ";" || token == "(" || token == ")" || token == "," ||
           token == grammar::kAssign || token == grammar::course::kRenameArrow ||
           grammar::course::operatorNamed(token) != nullptr;
}

std::optional<std::int32_t> wholeInteger(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Covers the empty text and a sign alone.
    if (i == text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return std::nullopt;
        }
    }
    // The form has been checked by now, so what can still fail is the range.
    return readInteger(text);
}

// The Reader lives for this call alone, while the tree it returns goes on pointing into the
// statement's line.
std::unique_ptr<Node> readExpression(TokenList tokens, const Statement& statement) {
    return Reader(tokens, statement).whole();
}

}  // namespace course
