// The explanation of one statement; see explainer.h.
#include "companions/explain/explainer.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "store/grammar.h"
#include "store/messages.h"

namespace m = msg::explain;

namespace {

// Records the evaluation of one statement and prints it as a tree with notes. The callbacks build
// the tree: entered opens a node and left closes it, so open_ is the path of forms in progress and
// its last entry is the node the other callbacks fill in. Notes collect in notes_ through addNote,
// partly during the evaluation and partly in render, which adds its own checks, sorts the notes by
// column and prints them. The constructor and noteChangeTarget copy names and sizes, so they must
// run before the statement changes the relations.
constexpr std::string_view kColourNote = "\033[33m";
constexpr std::string_view kColourStop = "\033[31m";
constexpr std::string_view kColourOff = "\033[0m";

bool isOperator(std::string_view token) {
    return grammar::operatorNamed(token).has_value();
}

bool isComparison(std::string_view token) {
    return grammar::comparisonNamed(token) != nullptr;
}

bool isOrdering(std::string_view token) {
    const grammar::ComparisonWord* comparison = grammar::comparisonNamed(token);
    return comparison != nullptr && comparison->ordering;
}

// A token that could be meant as a name: not punctuation, not a literal.
bool looksLikeName(std::string_view token) {
    static constexpr std::string_view kPunctuation[] = {
        grammar::kUnion, grammar::kDifference, grammar::kProduct, "(", ")", ",", ";",
        grammar::kAssign};
    // A token that begins with a double quote is a text literal, and an empty token stands for a
    // missing one; neither deserves a suggestion of similar names.
    if (token.empty() || token.front() == '"') {
        return false;
    }
    return std::find(std::begin(kPunctuation), std::end(kPunctuation), token) ==
           std::end(kPunctuation);
}

std::string quoted(std::string_view token) {
    std::string text = "`";
    text += token;
    text += '`';
    return text;
}

std::string joined(const std::vector<std::string_view>& tokens) {
    std::string text;
    for (std::string_view token : tokens) {
        if (!text.empty()) {
            text += ' ';
        }
        text += token;
    }
    return text;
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

std::string joined(TokenList tokens) {
    return joined(tokensOf(tokens));
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) {
            text += ", ";
        }
        text += name;
    }
    return text;
}

std::string lowered(std::string_view text) {
    std::string low(text);
    for (char& c : low) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return low;
}

// Edit distance (insertions, deletions and substitutions), ignoring case.
std::size_t distance(std::string_view a, std::string_view b) {
    std::string x = lowered(a);
    std::string y = lowered(b);
    // One row of the distance table is enough: row[j] is the distance from the letters of x
    // handled so far to the first j letters of y. Before any letter of x, that is j insertions.
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // Keeps the previous row's value one column to the left, which the inner loop overwrites
        // before it is needed for a substitution.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            std::size_t above = row[j];
            std::size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            // The three ways are dropping a letter of x, adding one of y, or replacing one at no
            // cost when the letters match. "cat" and "cut" end at 1.
            row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// The candidates closest to `name`, at most three, when any is close enough
// to be a likely slip: names that differ in case alone, or by a few letters.
std::vector<std::string> closest(std::string_view name,
                                 const std::vector<std::string>& candidates) {
    // The tolerance grows with the length: up to 2 letters only the case may differ, 3 or 4
    // letters allow one edit, 5 to 8 allow two, and 9 allow three.
    std::size_t limit = name.size() <= 2   ? 0
                        : name.size() <= 4 ? 1
                                           : std::max<std::size_t>(2, name.size() / 3);
    // Starts just above the limit, so the first candidate within it becomes the best one.
    std::size_t best = limit + 1;
    std::vector<std::string> found;
    for (const std::string& candidate : candidates) {
        // Suggesting the very word that was typed would tell the reader nothing.
        if (candidate == name) {
            continue;
        }
        std::size_t d = distance(name, candidate);
        if (d > limit) {
            continue;
        }
        // A closer candidate throws out those found before it, so the result holds names of one
        // equal distance, in catalogue order. For "courss", both "course" and "courses" are one
        // edit away and both are kept.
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

std::string count(std::size_t tuples) {
    return std::to_string(tuples) + std::string(tuples == 1 ? m::kTuple : m::kTuples);
}

std::string describe(std::size_t tuples, const std::vector<std::string>& attributes) {
    std::string text = count(tuples);
    if (attributes.empty()) {
        text += m::kNoAttributes;
    } else {
        text += m::kOfAttributes;
        text += listed(attributes);
        text += ')';
    }
    return text;
}

}  // namespace

Explainer::Explainer(std::string_view line, TokenList tokens, const DBEngine& engine)
    : line_(line), tokens_(tokens) {
    // Several relations may carry the same name. Each name enters the catalogue once, at its first
    // appearance, so a suggestion is not repeated.
    std::set<std::string> seen;
    for (const Relation& relation : engine.getRelations()) {
        if (seen.insert(relation.nameRef()).second) {
            catalogue_.push_back(relation.nameRef());
        }
    }
}

// Goes by the first word alone, so an UPDATE or DELETE that is otherwise malformed counts as a
// change too.
bool Explainer::isChange() const {
    return tokens_.front() == grammar::kUpdate || tokens_.front() == grammar::kDelete;
}

// Has to run before the statement does, because the tuple count shown later is the one before the
// change. The name is the second token of UPDATE and the third of DELETE FROM. When no relation is
// found, target_ stays unset and render notes the unknown name instead.
void Explainer::noteChangeTarget(const DBEngine& engine) {
    std::string_view name;
    if (tokens_.front() == grammar::kUpdate) {
        name = tokens_.at(1);
    } else if (tokens_.front() == grammar::kDelete && tokens_.at(1) == grammar::kFrom) {
        name = tokens_.at(2);
    }
    if (const Relation* relation = engine.findRelation(name)) {
        // Copies the values instead of keeping the pointer, since the relation itself may change
        // while the statement runs.
        target_ =
            Snapshot{relation->nameRef(), relation->getAttributeNames(), relation->tupleCount()};
    }
}

bool Explainer::explains() const {
    return !nodes_.empty() || isChange();
}

// Links a new node under the innermost open form, or makes it a root when none is open. Nodes
// refer to each other by index, because nodes_ may move its elements when it grows; a reference to
// a node must not be held across this call.
int Explainer::addNode(std::string_view at) {
    Node node;
    node.at = at;
    node.parent = open_.empty() ? -1 : open_.back();
    int index = static_cast<int>(nodes_.size());
    if (node.parent >= 0) {
        nodes_[static_cast<std::size_t>(node.parent)].children.push_back(index);
    }
    nodes_.push_back(std::move(node));
    return index;
}

// Finds the column from the token's address, so it works only for views into the bytes of line_. A
// token that starts 7 bytes in gives 7. An empty view without an address, or one from elsewhere,
// gives the end of the line, which is where notes about something missing belong.
std::size_t Explainer::columnOf(std::string_view token) const {
    const char* begin = line_.data();
    const char* end = begin + line_.size();
    if (token.data() != nullptr && token.data() >= begin && token.data() <= end) {
        return static_cast<std::size_t>(token.data() - begin);
    }
    return line_.size();
}

// Drops a note that repeats both the column and the text of an earlier one, so a check that meets
// the same token twice speaks once.
void Explainer::addNote(std::string_view token, std::string text) {
    std::size_t column = columnOf(token);
    for (const Note& note : notes_) {
        if (note.column == column && note.text == text) {
            return;
        }
    }
    notes_.push_back({column, std::move(text)});
}

std::string Explainer::withClosest(std::string text, std::string_view name,
                                   const std::vector<std::string>& candidates) const {
    std::vector<std::string> near = closest(name, candidates);
    // Joins at most three suggestions into one question; with none, the text comes back unchanged.
    for (std::size_t i = 0; i < near.size(); ++i) {
        text += i == 0 ? m::kDidYouMean : m::kOr;
        text += near[i];
    }
    if (!near.empty()) {
        text += '?';
    }
    return text;
}

void Explainer::entered(std::string_view token) {
    // addNode must run before the push: it takes the last entry of open_ as the parent, and the
    // node would otherwise be its own.
    open_.push_back(addNode(token));
}

// Fills in the innermost open form. Until this is called the node has no form and is shown as
// unrecognised.
void Explainer::recognised(Form form, std::string_view token) {
    if (!open_.empty()) {
        Node& node = nodes_[static_cast<std::size_t>(open_.back())];
        node.form = form;
        node.formToken = token;
    }
}

void Explainer::listRead(TokenList list) {
    if (!open_.empty()) {
        nodes_[static_cast<std::size_t>(open_.back())].list = list;
    }
}

void Explainer::nameTaken(std::string_view token) {
    if (!open_.empty()) {
        nodes_[static_cast<std::size_t>(open_.back())].newNames.push_back(token);
    }
    // Only a token after a "," can be one of these.
    if (token == "," || token == ")") {
        addNote(token, quoted(token) + std::string(m::kCommaTakenAsName));
    }
}

// A relation named as an operand is complete at once, so it is marked finished and never put on
// open_; no call of left belongs to it.
void Explainer::operandNamed(std::string_view token, const Relation& relation) {
    Node& node = nodes_[static_cast<std::size_t>(addNode(token))];
    node.leaf = true;
    node.finished = true;
    node.attributes = relation.getAttributeNames();
    node.tuples = relation.tupleCount();
}

// The node stays open here and is closed by left. The mark makes renderNode show it as an empty
// relation and stops checkTokensLeft, since what follows an early end was not reached.
void Explainer::endedEmpty(Ending why, std::string_view token) {
    if (!open_.empty()) {
        nodes_[static_cast<std::size_t>(open_.back())].empty = true;
    }
    explainEnding(why, token);
}

void Explainer::left(const Relation& result, TokenList tokensLeft) {
    if (open_.empty()) {
        return;
    }
    // The reference points into nodes_, so taking the index off open_ does not disturb it.
    Node& node = nodes_[static_cast<std::size_t>(open_.back())];
    open_.pop_back();
    node.finished = true;
    node.attributes = result.getAttributeNames();
    node.tuples = result.tupleCount();
    // These checks compare the operands' attributes, which are known by now because the operands
    // are recorded before the form that holds them is left.
    if (node.form == Form::Union || node.form == Form::Difference) {
        checkCompatible(node);
    } else if (node.form == Form::Project) {
        checkProjectList(node);
    }
    // Only the outermost form knows what the whole expression left unread; checkTokensLeft works
    // on this remainder.
    if (open_.empty()) {
        rootTokensLeft_ = tokensLeft;
    }
}

void Explainer::conditionStarted(TokenList tokens, const Relation& relation) {
    // An open form means the condition belongs to a select. Otherwise it is the condition of
    // UPDATE or DELETE, which opens no form.
    bool inSelect = !open_.empty();
    if (!inSelect) {
        // UPDATE and DELETE test every relation of the name alike; the
        // explanation follows the first.
        if (conditionSeen_) {
            return;
        }
        conditionSeen_ = true;
        where_ = tokens;
    }
    // A condition is three tokens: attribute, comparison, attribute or value. A shorter one gets
    // this note, and the checks below still look at the tokens it has.
    if (tokens.size() < 3) {
        // An empty condition has no token of its own: point at its keyword.
        std::string_view at = !tokens.empty() ? tokens.back()
                              : inSelect ? nodes_[static_cast<std::size_t>(open_.back())].formToken
                                         : tokens_.front();
        addNote(at, std::string(m::kConditionShort));
    }
    std::string attributes = "(" + listed(relation.getAttributeNames()) + ")";
    std::string_view leftToken = tokens.at(0);
    int leftIndex = relation.attributeIndex(leftToken);
    if (!tokens.empty() && leftIndex < 0) {
        addNote(leftToken,
                withClosest(quoted(leftToken) + std::string(m::kNoAttribute) + attributes,
                            leftToken, relation.getAttributeNames()));
    }
    std::string_view op = tokens.at(1);
    // The size test keeps a missing operator from being noted a second time. What follows from a
    // wrong word differs, and the note says so: one text for select, another for UPDATE and
    // DELETE.
    if (tokens.size() >= 2 && !isComparison(op)) {
        addNote(op, quoted(op) + std::string(m::kNotAnOperatorOfSix) +
                        std::string(inSelect ? m::kSelectKeepsAll : m::kChangeRefuses));
    }
    std::string_view rightToken = tokens.at(2);
    int rightIndex = relation.attributeIndex(rightToken);
    // An unknown attribute on the left has its own note already, and its index of -1 must not be
    // used to look up a type.
    if (isOrdering(op) && leftIndex >= 0) {
        const auto& list = relation.attributeList();
        std::string_view notInteger;
        if (list[static_cast<std::size_t>(leftIndex)].typeRef() != grammar::kInteger) {
            // The right side is looked at only when the left one is an integer attribute, so one
            // note names one culprit even if both are text.
            notInteger = leftToken;
        } else if (rightIndex >= 0 &&
                   list[static_cast<std::size_t>(rightIndex)].typeRef() != grammar::kInteger) {
            notInteger = rightToken;
        }
        if (!notInteger.empty()) {
            addNote(op, quoted(op) + std::string(m::kComparesIntegers) + quoted(notInteger) +
                            std::string(m::kComparesIntegersTail));
        }
    }
    // The right token is neither an attribute nor a quoted literal. The note shows it in double
    // quotes, as a literal would be written, and may add attribute names that look similar.
    if (tokens.size() >= 3 && rightIndex < 0 && !rightToken.starts_with('"')) {
        std::string text = quoted(rightToken) + std::string(m::kComparedAsEmpty) + "\"" +
                           std::string(rightToken) + "\"";
        addNote(rightToken, withClosest(std::move(text), rightToken, relation.getAttributeNames()));
    }
    // Joins everything from the fourth token on into one note: in "a = b c d" it points at c and
    // quotes "c d".
    if (tokens.size() > 3) {
        addNote(tokens.at(3), quoted(joined(tokensOf(tokens, 3))) + std::string(m::kAfterThird));
    }
}

void Explainer::conditionChose(std::size_t tuples) {
    // Counts only a condition outside a select, and only the first, to match conditionStarted,
    // which also follows the first relation of the name.
    if (open_.empty() && !chosen_) {
        chosen_ = tuples;
    }
}

// Chooses among three notes for a place where a relation or expression was wanted: missing when
// the statement ended there, noRelation with suggestions for a word that could be a name, and
// other for punctuation or a literal.
void Explainer::noteWanted(std::string_view token, std::string_view missing,
                           std::string_view noRelation, std::string_view other) {
    if (token.empty() || token == ";") {
        addNote(token, std::string(missing));
    } else if (looksLikeName(token)) {
        addNote(token,
                withClosest(quoted(token) + std::string(m::kNoRelation) + std::string(noRelation),
                            token, catalogue_));
    } else {
        addNote(token, quoted(token) + std::string(other));
    }
}

void Explainer::explainEnding(Ending why, std::string_view token) {
    // The closing semicolon counts as a missing token, since the statement ends there.
    bool missing = token.empty() || token == ";";
    std::string said = quoted(token);
    switch (why) {
        case Ending::NotAForm:
            noteWanted(token, m::kExpressionMissing, m::kFormEmpty, m::kBeginsNoForm);
            break;
        case Ending::NoOpenParenthesis:
            addNote(token, std::string(m::kSelectNeedsParenthesis));
            break;
        // With nothing after the name, the statement is a relation name alone. The hint is built
        // from that name: for "courses ;" it ends with "courses + courses)". Any other token is
        // simply reported as no operator.
        case Ending::NoOperator:
            if (missing && !open_.empty()) {
                const Node& node = nodes_[static_cast<std::size_t>(open_.back())];
                // Prefers the operand already recorded under the form; before there is one, the
                // token the form began with is the name.
                std::string name =
                    node.children.empty()
                        ? std::string(node.at)
                        : std::string(nodes_[static_cast<std::size_t>(node.children.front())].at);
                addNote(token, std::string(m::kNameAlone) + name + std::string(m::kCopyHint) +
                                   name + " + " + name + ")");
            } else {
                addNote(token, said + std::string(m::kNotAnOperator));
            }
            break;
        case Ending::NoOperand:
            noteWanted(token, m::kOperandMissing, m::kFormEnds, m::kNotAnOperand);
            break;
        case Ending::UnknownAfterParenthesis:
            // A word that begins a form gets its own text. Without this test it would be treated
            // as a misspelt relation and compared with the catalogue.
            if (grammar::formWordNamed(token)) {
                addNote(token, said + std::string(m::kKeywordAfterParenthesis));
            } else if (missing) {
                addNote(token, std::string(m::kOperandMissing));
            } else {
                addNote(token, withClosest(said + std::string(m::kUnknownAfterParenthesis), token,
                                           catalogue_));
            }
            break;
    }
}

// Compares the attribute names of both operands in order; types play no part. A difference gets
// one note at the operator, either the two counts or the first position where the names differ.
void Explainer::checkCompatible(const Node& node) {
    // A form that ended before its second operand has nothing to compare.
    if (node.children.size() < 2) {
        return;
    }
    const Node& leftOperand = nodes_[static_cast<std::size_t>(node.children[0])];
    const Node& rightOperand = nodes_[static_cast<std::size_t>(node.children[1])];
    const std::vector<std::string>& a = leftOperand.attributes;
    const std::vector<std::string>& b = rightOperand.attributes;
    if (a == b) {
        return;
    }
    std::string text(m::kIncompatible);
    if (a.size() != b.size()) {
        text += std::string(m::kAttributeCount) + std::to_string(a.size()) +
                std::string(m::kAttributeCountMiddle) + std::to_string(b.size());
    } else {
        // Needs no bound: the lists have equal length and are not equal, so a difference must
        // come. For (id, name) and (id, title) it stops at i = 1, and the note says 2.
        std::size_t i = 0;
        while (a[i] == b[i]) {
            ++i;
        }
        text += std::string(m::kAttributeAt) + std::to_string(i + 1) +
                std::string(m::kIsOnTheLeft) + quoted(a[i]) + std::string(m::kOnTheLeftAnd) +
                quoted(b[i]) + std::string(m::kOnTheRight);
    }
    text += m::kLeftReturned;
    addNote(node.formToken, std::move(text));
}

// Notes each listed name that the operand lacks. The operand is the last child, and the commas are
// skipped because the list holds them as tokens too.
void Explainer::checkProjectList(const Node& node) {
    if (node.children.empty()) {
        return;
    }
    const Node& operand = nodes_[static_cast<std::size_t>(node.children.back())];
    std::string attributes = "(" + listed(operand.attributes) + ")";
    for (std::string_view name : node.list) {
        if (name == "," || std::find(operand.attributes.begin(), operand.attributes.end(), name) !=
                               operand.attributes.end()) {
            continue;
        }
        addNote(name, withClosest(quoted(name) + std::string(m::kNoAttribute) + attributes +
                                      std::string(m::kProjectDrops),
                                  name, operand.attributes));
    }
}

// Looks for renames that left never closed although their operand is complete. Differing counts
// then explain the stop, such as 2 new names for 3 attributes. It has to wait for render, because
// during the evaluation a node is unfinished merely because it is still in progress.
void Explainer::checkRenameCount() {
    for (const Node& node : nodes_) {
        if (node.form != Form::Rename || node.finished || node.children.empty()) {
            continue;
        }
        const Node& operand = nodes_[static_cast<std::size_t>(node.children.back())];
        if (operand.finished && operand.attributes.size() != node.newNames.size()) {
            addNote(node.formToken, std::string(m::kRenameGives) +
                                        std::to_string(node.newNames.size()) +
                                        std::string(m::kRenameGivesMiddle) +
                                        std::to_string(operand.attributes.size()) +
                                        std::string(m::kRenameGivesTail));
        }
    }
}

// Notes tokens after the expression that the evaluation did not read. It first removes the closing
// parentheses that are expected to be left over, then the semicolon; whatever remains was written
// in vain.
void Explainer::checkTokensLeft() {
    if (nodes_.empty() || !rootTokensLeft_) {
        return;
    }
    const Node& root = nodes_.front();
    for (const Node& node : nodes_) {
        if (node.empty) {
            return;  // the form that ended says why; what follows it was never reached
        }
    }
    // The ")" of every parenthesised operand is never read; it belongs there.
    std::size_t closing = 0;
    // Counts the closing parentheses that may be left: one for each node that began with "(", and
    // one for each rename whose operand is itself an expression and not a plain name.
    for (const Node& node : nodes_) {
        if (node.at == "(") {
            ++closing;
        }
        if (node.form == Form::Rename && !node.children.empty() &&
            !nodes_[static_cast<std::size_t>(node.children.back())].leaf) {
            ++closing;
        }
    }
    std::vector<std::string_view> unread = tokensOf(*rootTokensLeft_);
    if (!unread.empty() && unread.back() == ";") {
        unread.pop_back();
    }
    std::size_t first = 0;
    // Expected parentheses are taken from the front first, then from the back, and not more than
    // were counted. With two expected, ") + c )" shrinks to "+ c"; one parenthesis too many stays
    // and is noted.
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
    // A leftover that begins with an operator means a chain such as "a + b + c", of which only "a
    // + b" was read.
    if (isOperator(unread.front())) {
        // The rewritten statement can be spelled out only when both operands are plain names,
        // since a node keeps its first token and not its whole text. The example becomes "a + ( b
        // + c )"; anything more involved gets general advice to nest on the right.
        bool simple = root.at != "(" && root.children.size() == 2 &&
                      nodes_[static_cast<std::size_t>(root.children[0])].leaf &&
                      nodes_[static_cast<std::size_t>(root.children[1])].leaf &&
                      (root.form == Form::Union || root.form == Form::Difference ||
                       root.form == Form::Product);
        if (simple) {
            text += std::string(m::kWrite) + "`" + std::string(root.at) + " " +
                    std::string(root.formToken) + " ( " +
                    std::string(nodes_[static_cast<std::size_t>(root.children[1])].at) + " " +
                    rest + " )`";
        } else {
            text += m::kNestOnTheRight;
        }
    }
    addNote(unread.front(), std::move(text));
}

void Explainer::checkLexical() {
    for (std::string_view token : tokens_) {
        // A single character is punctuation in its own right. Longer tokens with a parenthesis or
        // comma at either end, such as "(a" or "b,", were typed without the blank that separates
        // them. Literals may hold these characters freely.
        if (token.size() > 1 && token.front() != '"') {
            auto punctuation = [](char c) { return c == '(' || c == ')' || c == ','; };
            if (punctuation(token.front()) || punctuation(token.back())) {
                addNote(token, quoted(token) + std::string(m::kGlued));
            }
        }
        // The last double quote being the first character means that the literal has no closing
        // one, as in a token that is just "abc with the quote in front.
        if (!token.empty() && token.front() == '"' && token.rfind('"') == 0) {
            addNote(token, quoted(token) + std::string(m::kUnclosedQuote));
        }
    }
}

// Prints a node and then its children, each level two blanks further in: depth 0 starts after 2
// blanks, depth 2 after 6. The order of the tests matters, because a leaf has no form and an ended
// form may have one, yet both have labels of their own.
void Explainer::renderNode(Output& o, int index, int depth) const {
    const Node& node = nodes_[static_cast<std::size_t>(index)];
    std::string label;
    if (node.leaf) {
        label = std::string(m::kRelation) + std::string(node.at);
    } else if (node.empty) {
        label = m::kEmptyRelation;
    } else if (!node.form) {
        label = std::string(m::kUnrecognised) + quoted(node.at);
    } else {
        switch (*node.form) {
            case Form::Select:
                label = std::string(m::kSelect) + " ( " + joined(node.list) + " )";
                break;
            case Form::Project:
                label = std::string(m::kProject) + " ( " + joined(node.list) + " )";
                break;
            case Form::Rename:
                label = std::string(m::kRename) + " ( " + joined(node.newNames) + " )";
                break;
            case Form::Union:
                label = m::kUnion;
                break;
            case Form::Difference:
                label = m::kDifference;
                break;
            case Form::Product:
                label = m::kProduct;
                break;
        }
    }
    o.write(std::string(2 + 2 * static_cast<std::size_t>(depth), ' '));
    o.write(label);
    // Size and attributes are known only once the node was closed. An unfinished one is where the
    // evaluation broke off, or a form around that place.
    if (node.finished) {
        o.write(": ");
        o.line(describe(node.tuples, node.attributes));
    } else {
        o.line(m::kStopped);
    }
    for (int child : node.children) {
        renderNode(o, child, depth + 1);
    }
}

void Explainer::renderNote(Output& o, const Note& note, bool colour) const {
    o.write("  ");
    o.line(line_);
    std::string caret = "  ";
    // Builds the blanks under the line up to the note's column, which counts bytes. A column at
    // the end of the line puts the caret just behind the last character.
    for (std::size_t i = 0; i < note.column && i < line_.size(); ++i) {
        auto byte = static_cast<unsigned char>(line_[i]);
        // A tab is copied as a tab, so the caret line widens at the same place as the line above
        // it.
        if (line_[i] == '\t') {
            caret += '\t';
        } else if ((byte & 0xC0) != 0x80) {
            caret += ' ';  // one column per character, not per byte
        }
    }
    o.write(caret);
    if (colour) {
        o.write(kColourNote);
    }
    o.put('^');
    if (colour) {
        o.write(kColourOff);
    }
    o.write("\n  ");
    if (colour) {
        o.write(kColourNote);
    }
    o.write(m::kNote);
    if (colour) {
        o.write(kColourOff);
    }
    o.line(note.text);
}

// Call it once the statement has ended, as it adds notes while printing. The outcome comes first,
// then the change or the tree, and the notes last, after the remaining checks have added theirs.
void Explainer::render(Output& o, Outcome outcome, std::string_view message, bool colour) {
    // UPDATE and DELETE report nothing when they succeed; a failure they
    // reported ended them, and they changed nothing.
    if (outcome == Outcome::Done && isChange() && !message.empty()) {
        outcome = Outcome::Refused;
    }
    if (outcome != Outcome::Done) {
        o.write("  ");
        if (colour) {
            o.write(kColourStop);
        }
        o.write(outcome == Outcome::Fatal ? m::kFatal : m::kRefused);
        if (colour) {
            o.write(kColourOff);
        }
        o.line(message);
    }
    if (isChange()) {
        bool update = tokens_.front() == grammar::kUpdate;
        std::string label(update ? m::kUpdate : m::kDelete);
        std::string_view name = update ? tokens_.at(1) : tokens_.at(2);
        label += name;
        if (where_) {
            label += std::string(m::kWhere) + joined(*where_) + " )";
        }
        o.write("  ");
        o.write(label);
        if (outcome == Outcome::Done && target_) {
            o.write(": ");
            // Without a condition no count was recorded, and the change covers all tuples. With 2
            // of 5 chosen, the line gives 2 and the 5 counted before the statement ran.
            o.write(std::to_string(chosen_.value_or(target_->tuples)));
            o.write(m::kChosenOf);
            o.write(count(target_->tuples));
            o.line(m::kChosen);
        } else {
            o.line(m::kStopped);
        }
        // Describes the relation as it was before the change. Without a snapshot the name was not
        // found, and a word that could be a name gets suggestions.
        if (target_) {
            o.write("    ");
            o.write(m::kRelation);
            o.write(target_->name);
            o.write(": ");
            o.line(describe(target_->tuples, target_->attributes));
        } else if (looksLikeName(name)) {
            addNote(name,
                    withClosest(quoted(name) + std::string(m::kNoRelation), name, catalogue_));
        }
    }
    // Starts from each node without a parent; the nodes below it are reached through renderNode,
    // so none is printed twice.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].parent < 0) {
            renderNode(o, static_cast<int>(i), 0);
        }
    }
    // These checks read the finished tree and the whole token list, and they apply only to
    // statements that are explained. For others, only a SHOW with extra words is looked at.
    if (explains()) {
        checkLexical();
        checkTokensLeft();
        checkRenameCount();
    } else if (tokens_.front() == grammar::kShow && tokens_.size() > 3 &&
               std::find(catalogue_.begin(), catalogue_.end(), tokens_.at(1)) != catalogue_.end()) {
        // More than three tokens are present, so the list is not empty and back() may be used. In
        // "SHOW courses students ;" the note points at "students", and the semicolon is left out
        // of the quoted text.
        std::vector<std::string_view> unread = tokensOf(tokens_, 2);
        if (unread.back() == ";") {
            unread.pop_back();
        }
        addNote(tokens_.at(2), quoted(joined(unread)) + std::string(m::kShowNameOnly));
    }
    if (!tokens_.empty() && tokens_.back() != ";") {
        // The empty view has no address in the line, so columnOf places the note at the end, where
        // the semicolon belongs.
        addNote(std::string_view(), std::string(m::kNoFinalSemicolon));
    }
    // Must follow the last addNote, since the checks add notes out of order. The stable sort keeps
    // notes for the same column in the order they were made.
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const Note& a, const Note& b) { return a.column < b.column; });
    renderNotes(o, colour);
}

void Explainer::renderNotes(Output& o, bool colour) const {
    for (const Note& note : notes_) {
        renderNote(o, note, colour);
    }
}
