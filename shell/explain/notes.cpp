// The notes on a statement; see notes.h.
#include "shell/explain/notes.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "shell/explain/wording.h"
#include "store/messages.h"

namespace m = msg::explain;

namespace {

using wording::joined;
using wording::listed;
using wording::quoted;

using Node = Explanation::Node;
using Form = EvaluationObserver::Form;
using Ending = EvaluationObserver::Ending;

bool isOperator(std::string_view token) {
    return token == "+" || token == "-" || token == "*";
}

bool isComparison(std::string_view token) {
    return token == "==" || token == "!=" || token == ">=" || token == "<=" || token == ">" ||
           token == "<";
}

bool isOrdering(std::string_view token) {
    return token == ">=" || token == "<=" || token == ">" || token == "<";
}

// A token that could be meant as a name: not punctuation, not a literal.
bool looksLikeName(std::string_view token) {
    static constexpr std::string_view kPunctuation[] = {"+", "-", "*", "(", ")", ",", ";", "<-"};
    if (token.empty() || token.front() == '"') {
        return false;
    }
    return std::find(std::begin(kPunctuation), std::end(kPunctuation), token) ==
           std::end(kPunctuation);
}

// The tokens of a list, from the `skip`th on (lists are walked, not indexed).
std::vector<std::string_view> tokensOf(TokenList tokens, std::size_t skip = 0) {
    std::vector<std::string_view> found;
    for (std::string_view token : tokens) {
        if (skip > 0) {
            --skip;
        } else {
            found.push_back(token);
        }
    }
    return found;
}

// "(a, b, c)".
std::string parenthesised(const std::vector<std::string>& names) {
    std::string text = "(";
    text += listed(names);
    text += ')';
    return text;
}

// The index of the first of `names` that is `name`, or -1.
int indexOf(const std::vector<std::string>& names, std::string_view name) {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

std::string withClosest(std::string text, std::string_view name,
                        const std::vector<std::string>& candidates) {
    std::vector<std::string> near = closestNames(name, candidates);
    for (std::size_t i = 0; i < near.size(); ++i) {
        text += i == 0 ? m::kDidYouMean : m::kOr;
        text += near[i];
    }
    if (!near.empty()) {
        text += '?';
    }
    return text;
}

// Finds the notes of one explanation, in the order they arise; `notes`
// sorts them by column.
class Finder {
  public:
    explicit Finder(const Explanation& explanation) : e_(explanation) {}

    std::vector<Note> notes() {
        for (const Explanation::Event& event : e_.events()) {
            switch (event.kind) {
                case Explanation::Event::Kind::NameTaken:
                    // Only a token after a "," can be one of these.
                    if (event.token == "," || event.token == ")") {
                        add(event.token, quoted(event.token) + std::string(m::kCommaTakenAsName));
                    }
                    break;
                case Explanation::Event::Kind::Ended:
                    explainEnding(event.why, event.token, event.index);
                    break;
                case Explanation::Event::Kind::Left:
                    checkLeft(node(event.index));
                    break;
                case Explanation::Event::Kind::ConditionRead:
                    checkCondition(e_.conditions()[static_cast<std::size_t>(event.index)]);
                    break;
            }
        }
        checkChangeTarget();
        TokenList tokens = e_.tokens();
        if (e_.explains()) {
            checkLexical();
            checkTokensLeft();
            checkRenameCount();
        } else if (tokens.front() == "SHOW" && tokens.size() > 3 &&
                   std::find(e_.catalogue().begin(), e_.catalogue().end(), tokens.at(1)) !=
                       e_.catalogue().end()) {
            std::vector<std::string_view> unread = tokensOf(tokens, 2);
            if (unread.back() == ";") {
                unread.pop_back();
            }
            add(tokens.at(2), quoted(joined(unread)) + std::string(m::kShowNameOnly));
        }
        if (!tokens.empty() && tokens.back() != ";") {
            add(std::string_view(), std::string(m::kNoFinalSemicolon));
        }
        std::stable_sort(notes_.begin(), notes_.end(),
                         [](const Note& a, const Note& b) { return a.column < b.column; });
        return std::move(notes_);
    }

  private:
    const Node& node(int index) const { return e_.nodes()[static_cast<std::size_t>(index)]; }

    void add(std::string_view token, std::string text) {
        std::size_t column = e_.columnOf(token);
        for (const Note& note : notes_) {
            if (note.column == column && note.text == text) {
                return;
            }
        }
        notes_.push_back({column, std::move(text)});
    }

    // A note on `token` where a relation name was wanted: `missing` when
    // the expression ended there, the name and `noRelation` for a name of no
    // relation, the token and `other` for anything else.
    void noteWanted(std::string_view token, std::string_view missing, std::string_view noRelation,
                    std::string_view other) {
        if (token.empty() || token == ";") {
            add(token, std::string(missing));
        } else if (looksLikeName(token)) {
            add(token,
                withClosest(quoted(token) + std::string(m::kNoRelation) + std::string(noRelation),
                            token, e_.catalogue()));
        } else {
            add(token, quoted(token) + std::string(other));
        }
    }

    // `at`: the evaluation that ended (-1 outside any).
    void explainEnding(Ending why, std::string_view token, int at) {
        bool missing = token.empty() || token == ";";
        std::string said = quoted(token);
        switch (why) {
            case Ending::NotAForm:
                noteWanted(token, m::kExpressionMissing, m::kFormEmpty, m::kBeginsNoForm);
                break;
            case Ending::NoOpenParenthesis:
                add(token, std::string(m::kSelectNeedsParenthesis));
                break;
            case Ending::NoOperator:
                if (missing && at >= 0) {
                    const Node& ended = node(at);
                    std::string name = ended.children.empty()
                                           ? std::string(ended.at)
                                           : std::string(node(ended.children.front()).at);
                    add(token, std::string(m::kNameAlone) + name + std::string(m::kCopyHint) +
                                   name + " + " + name + ")");
                } else {
                    add(token, said + std::string(m::kNotAnOperator));
                }
                break;
            case Ending::NoOperand:
                noteWanted(token, m::kOperandMissing, m::kFormEnds, m::kNotAnOperand);
                break;
            case Ending::UnknownAfterParenthesis:
                if (token == "select" || token == "project" || token == "rename") {
                    add(token, said + std::string(m::kKeywordAfterParenthesis));
                } else if (missing) {
                    add(token, std::string(m::kOperandMissing));
                } else {
                    add(token, withClosest(said + std::string(m::kUnknownAfterParenthesis), token,
                                           e_.catalogue()));
                }
                break;
        }
    }

    void checkLeft(const Node& left) {
        if (left.form == Form::Union || left.form == Form::Difference) {
            checkCompatible(left);
        } else if (left.form == Form::Project) {
            checkProjectList(left);
        }
    }

    void checkCompatible(const Node& form) {
        if (form.children.size() < 2) {
            return;
        }
        const std::vector<std::string>& a = node(form.children[0]).attributes;
        const std::vector<std::string>& b = node(form.children[1]).attributes;
        if (a == b) {
            return;
        }
        std::string text(m::kIncompatible);
        if (a.size() != b.size()) {
            text += std::string(m::kAttributeCount) + std::to_string(a.size()) +
                    std::string(m::kAttributeCountMiddle) + std::to_string(b.size());
        } else {
            std::size_t i = 0;
            while (a[i] == b[i]) {
                ++i;
            }
            text += std::string(m::kAttributeAt) + std::to_string(i + 1) +
                    std::string(m::kIsOnTheLeft) + quoted(a[i]) + std::string(m::kOnTheLeftAnd) +
                    quoted(b[i]) + std::string(m::kOnTheRight);
        }
        text += m::kLeftReturned;
        add(form.formToken, std::move(text));
    }

    void checkProjectList(const Node& form) {
        if (form.children.empty()) {
            return;
        }
        const Node& operand = node(form.children.back());
        std::string attributes = parenthesised(operand.attributes);
        for (std::string_view name : form.list) {
            if (name == "," || indexOf(operand.attributes, name) >= 0) {
                continue;
            }
            add(name, withClosest(quoted(name) + std::string(m::kNoAttribute) + attributes +
                                      std::string(m::kProjectDrops),
                                  name, operand.attributes));
        }
    }

    void checkCondition(const Explanation::Condition& condition) {
        bool inSelect = condition.node >= 0;
        TokenList tokens = condition.tokens;
        if (!tokens.hasAtLeast(3)) {
            // An empty condition has no token of its own: point at its keyword.
            std::string_view at = !tokens.empty() ? tokens.back()
                                  : inSelect      ? node(condition.node).formToken
                                                  : e_.tokens().front();
            add(at, std::string(m::kConditionShort));
        }
        const std::vector<std::string>& names = condition.attributes;
        std::string attributes = parenthesised(names);
        std::string_view leftToken = tokens.at(0);
        int leftIndex = indexOf(names, leftToken);
        if (!tokens.empty() && leftIndex < 0) {
            add(leftToken,
                withClosest(quoted(leftToken) + std::string(m::kNoAttribute) + attributes,
                            leftToken, names));
        }
        std::string_view op = tokens.at(1);
        if (tokens.hasAtLeast(2) && !isComparison(op)) {
            add(op, quoted(op) + std::string(m::kNotAnOperatorOfSix) +
                        std::string(inSelect ? m::kSelectKeepsAll : m::kChangeRefuses));
        }
        std::string_view rightToken = tokens.at(2);
        int rightIndex = indexOf(names, rightToken);
        if (isOrdering(op) && leftIndex >= 0) {
            std::string_view notInteger;
            if (!condition.integer[static_cast<std::size_t>(leftIndex)]) {
                notInteger = leftToken;
            } else if (rightIndex >= 0 &&
                       !condition.integer[static_cast<std::size_t>(rightIndex)]) {
                notInteger = rightToken;
            }
            if (!notInteger.empty()) {
                add(op, quoted(op) + std::string(m::kComparesIntegers) + quoted(notInteger) +
                            std::string(m::kComparesIntegersTail));
            }
        }
        if (tokens.hasAtLeast(3) && rightIndex < 0 && !rightToken.starts_with('"')) {
            std::string text = quoted(rightToken) + std::string(m::kComparedAsEmpty) + "\"" +
                               std::string(rightToken) + "\"";
            add(rightToken, withClosest(std::move(text), rightToken, names));
        }
        if (tokens.hasAtLeast(4)) {
            add(tokens.at(3), quoted(joined(tokensOf(tokens, 3))) + std::string(m::kAfterThird));
        }
    }

    // UPDATE or DELETE of a name no relation has.
    void checkChangeTarget() {
        if (!e_.isChange() || e_.changeTarget()) {
            return;
        }
        TokenList tokens = e_.tokens();
        std::string_view name = tokens.front() == "UPDATE" ? tokens.at(1) : tokens.at(2);
        if (looksLikeName(name)) {
            add(name,
                withClosest(quoted(name) + std::string(m::kNoRelation), name, e_.catalogue()));
        }
    }

    void checkRenameCount() {
        for (const Node& form : e_.nodes()) {
            if (form.form != Form::Rename || form.finished || form.children.empty()) {
                continue;
            }
            const Node& operand = node(form.children.back());
            if (operand.finished && operand.attributes.size() != form.newNames.size()) {
                add(form.formToken, std::string(m::kRenameGives) +
                                        std::to_string(form.newNames.size()) +
                                        std::string(m::kRenameGivesMiddle) +
                                        std::to_string(operand.attributes.size()) +
                                        std::string(m::kRenameGivesTail));
            }
        }
    }

    void checkTokensLeft() {
        const std::vector<Node>& nodes = e_.nodes();
        if (nodes.empty() || !e_.rootTokensLeft()) {
            return;
        }
        const Node& root = nodes.front();
        for (const Node& each : nodes) {
            if (each.empty) {
                return;  // the form that ended says why; what follows it was never reached
            }
        }
        // The ")" of every parenthesised operand is never read; it belongs there.
        std::size_t closing = 0;
        for (const Node& each : nodes) {
            if (each.at == "(") {
                ++closing;
            }
            if (each.form == Form::Rename && !each.children.empty() &&
                !node(each.children.back()).leaf) {
                ++closing;
            }
        }
        std::vector<std::string_view> unread = tokensOf(*e_.rootTokensLeft());
        if (!unread.empty() && unread.back() == ";") {
            unread.pop_back();
        }
        std::size_t first = 0;
        while (closing > 0 && first < unread.size() && unread[first] == ")") {
            ++first;
            --closing;
        }
        while (closing > 0 && first < unread.size() && unread.back() == ")") {
            unread.pop_back();
            --closing;
        }
        if (first == unread.size()) {
            return;
        }
        unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(first));
        std::string rest = joined(unread);
        std::string text = quoted(rest) + std::string(m::kNotRead);
        if (isOperator(unread.front())) {
            bool simple = root.at != "(" && root.children.size() == 2 &&
                          node(root.children[0]).leaf && node(root.children[1]).leaf &&
                          (root.form == Form::Union || root.form == Form::Difference ||
                           root.form == Form::Product);
            if (simple) {
                text += std::string(m::kWrite) + "`" + std::string(root.at) + " " +
                        std::string(root.formToken) + " ( " +
                        std::string(node(root.children[1]).at) + " " + rest + " )`";
            } else {
                text += m::kNestOnTheRight;
            }
        }
        add(unread.front(), std::move(text));
    }

    void checkLexical() {
        for (std::string_view token : e_.tokens()) {
            if (token.size() > 1 && token.front() != '"') {
                auto punctuation = [](char c) { return c == '(' || c == ')' || c == ','; };
                if (punctuation(token.front()) || punctuation(token.back())) {
                    add(token, quoted(token) + std::string(m::kGlued));
                }
            }
            if (!token.empty() && token.front() == '"' && token.rfind('"') == 0) {
                add(token, quoted(token) + std::string(m::kUnclosedQuote));
            }
        }
    }

    const Explanation& e_;
    std::vector<Note> notes_;
};

std::string lowered(std::string_view text) {
    std::string low(text);
    for (char& c : low) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return low;
}

}  // namespace

std::vector<Note> findNotes(const Explanation& explanation) {
    return Finder(explanation).notes();
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::string x = lowered(a);
    std::string y = lowered(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            std::size_t above = row[j];
            std::size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string>& candidates) {
    std::size_t limit = name.size() <= 2   ? 0
                        : name.size() <= 4 ? 1
                                           : std::max<std::size_t>(2, name.size() / 3);
    std::size_t best = limit + 1;
    std::vector<std::string> found;
    for (const std::string& candidate : candidates) {
        if (candidate == name) {
            continue;
        }
        std::size_t d = editDistance(name, candidate);
        if (d > limit) {
            continue;
        }
        if (d < best) {
            best = d;
            found.clear();
        }
        if (d == best && found.size() < 3) {
            found.push_back(candidate);
        }
    }
    return found;
}
