// The notes on a statement; see notes.h.
#include "shell/explain/notes.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "shell/explain/messages.h"
#include "shell/explain/wording.h"
#include "store/grammar.h"
#include "store/interrupt.h"
#include "store/messages.h"

namespace m = msg::explain;

namespace {

using wording::joined;
using wording::listed;
using wording::lowered;
using wording::uppered;

using Node = Explanation::Node;
using Form = EvaluationObserver::Form;
using Ending = EvaluationObserver::Ending;
using Wanted = EvaluationObserver::Wanted;
using Statement = ActedOn::Statement;

// Asked of the first unread token once an expression has ended. A yes there means the user went on
// with another operation, so the note can show how to nest it.
bool isOperator(std::string_view token) {
    return grammar::operatorNamed(token).has_value();
}

// The lookup gives a pointer, null for a word that is no comparison, so the test against null is
// the whole answer.
bool isComparison(std::string_view token) {
    return grammar::comparisonNamed(token) != nullptr;
}

// True for the comparisons the grammar marks as ordering; `==` and `!=` are comparisons for which
// it is false. The null test has to come first, because a condition may hold any word in the
// operator's place, and such a word is simply not an ordering.
bool isOrdering(std::string_view token) {
    const grammar::ComparisonWord* comparison = grammar::comparisonNamed(token);
    return comparison != nullptr && comparison->ordering;
}

// A token that could be meant as a name: not punctuation, not a literal.
bool looksLikeName(std::string_view token) {
    // The test is by exclusion, so a number such as `12` passes as a possible name. Whatever
    // begins with a double quote fails, whether or not the quote is closed, and so does the empty
    // token that stands for the end of the line.
    static constexpr std::string_view kPunctuation[] = {
        grammar::kUnion, grammar::kDifference, grammar::kProduct, "(", ")", ",", ";",
        grammar::kAssign};
    if (token.empty() || token.front() == '"') {
        return false;
    }
    return std::find(std::begin(kPunctuation), std::end(kPunctuation), token) ==
           std::end(kPunctuation);
}

// The tokens of a list, from the `skip`th on (lists are walked, not indexed).
std::vector<std::string_view> tokensOf(TokenList tokens, std::size_t skip = 0) {
    // The result holds views, not copies, so it is good for as long as the line is. A `skip` at or
    // beyond the length of the list gives an empty vector, which callers that use back() or
    // front() must rule out first.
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

// "(a, b, c)"; of a long list its first names and how many there are, so
// that a note on a relation of thousands of attributes stays short.
std::string parenthesised(const std::vector<std::string>& names) {
    // Twelve names are written out in full with a closing parenthesis. With thirteen, the first
    // twelve are listed and the cut text follows, ", ... 13 in all)", which brings the closing
    // parenthesis itself; adding one here would double it.
    constexpr std::size_t kMostListed = 12;
    std::string text = "(";
    if (names.size() <= kMostListed) {
        text += listed(names);
        text += ')';
        return text;
    }
    text += listed(std::vector<std::string>(names.begin(), names.begin() + kMostListed));
    msg::appendFilled(text, m::kListCut, names.size());
    return text;
}

// The index of the first of `names` that is `name`, or -1.
int indexOf(const std::vector<std::string>& names, std::string_view name) {
    // With names that occur twice, as after a product of relations sharing an attribute, the first
    // place is returned. The note on twin attributes relies on the same reading.
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

std::string withClosest(std::string text, std::string_view name,
                        const std::vector<std::string>& candidates) {
    // One near name gives "; did you mean ab?", two give "; did you mean ab or ac?". With none
    // near, the text comes back unchanged, so callers can wrap any message in this without asking
    // first whether there is something to suggest.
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

// Exact spelling counts here; checkStatement calls it once with the word as typed and once in
// capitals to tell a wrong letter case from an unknown word.
bool isCommandWord(std::string_view token) {
    return grammar::commandNamed(token) != nullptr;
}

// The comparison operator someone who wrote `op` most likely meant.
std::string_view meantOperator(std::string_view op) {
    // Swapped or foreign spellings map to the operator they resemble. Whatever else was written,
    // `=` included, falls to `==`, so the suggested condition always holds a real operator.
    if (op == "=>") {
        return ">=";
    }
    if (op == "=<") {
        return "<=";
    }
    if (op == "<>" || op == "=!") {
        return "!=";
    }
    return "==";
}

// Finds the notes of one explanation, in the order they arise; `notes`
// sorts them by column.
class Finder {
  public:
    // All three arguments are kept as references and must outlive the Finder. `explanation` tells
    // how things stood before and during the statement, `after` how the engine stands now; the
    // checks for names taken twice compare the two.
    Finder(const Explanation& explanation, const LineOutcome& outcome, const DBEngine& after)
        : e_(explanation), outcome_(outcome), after_(after) {}

    // Replays the recorded events in order and lets each one add its notes, then runs the checks
    // that need the whole tree, the token list or the outcome, and sorts last. The order of the
    // calls matters in two ways: once the limit of notes is reached, later ones are dropped, and
    // notes at the same column keep the order in which they were found. Call it once, as it gives
    // its list away.
    std::vector<Note> notes() {
        bool stopped = false;
        std::size_t step = 0;
        for (const Explanation::Event& event : e_.events()) {
            // A statement can report a great many events, and some cost a search over all names,
            // so the loop gives an interrupt a chance at each step.
            pollInterruptAt(step++);
            if (full()) {
                break;
            }
            switch (event.kind) {
                case Explanation::Event::Kind::NameTaken:
                    // Only a token after a "," can be one of these.
                    if (event.token == "," || event.token == ")") {
                        // Such a token was accepted as a new name, so nothing failed at this
                        // point. Without the note the user would only see a count of names that
                        // does not fit.
                        add(event.token, msg::fill(m::kCommaTakenAsName, event.token));
                    }
                    break;
                case Explanation::Event::Kind::Ended:
                    explainEnding(event.why, event.token, event.index);
                    break;
                case Explanation::Event::Kind::Left:
                    // The explanation is finished by now, so the node already has its children,
                    // attributes and types, even though the event stands in the middle of the
                    // list.
                    checkLeft(node(event.index));
                    break;
                case Explanation::Event::Kind::ConditionRead:
                    if (after_.courseAlgebra()) {
                        // Its conditions combine comparisons, and their
                        // mistakes refuse the statement: only the letter
                        // case of a text that matched nothing is left to say.
                        checkCase(e_.conditions()[static_cast<std::size_t>(event.index)]);
                    } else {
                        checkCondition(e_.conditions()[static_cast<std::size_t>(event.index)]);
                    }
                    break;
                case Explanation::Event::Kind::Stopped:
                    // What a handler reads after it stopped once means nothing.
                    if (!stopped) {
                        // Only the first stop gets a note; the flag is set after the call so that
                        // this first one passes and those after it are ignored.
                        explainStop(event.wanted, event.token);
                    }
                    stopped = true;
                    break;
                case Explanation::Event::Kind::ValueRefused:
                    explainRefusal(e_.refusals()[static_cast<std::size_t>(event.index)]);
                    break;
            }
        }
        checkChangeTarget();
        TokenList tokens = e_.tokens();
        // A tree means an expression was evaluated or a relation was to be changed, and only then
        // are quotes, glued parentheses and unread tokens worth judging. The other branch is for
        // SHOW of a plain name, which evaluates no expression.
        if (e_.explains()) {
            checkLexical();
            checkTokensLeft();
            checkRenameCount();
        } else if (outcome_.acted.statement == Statement::Show &&
                   !outcome_.acted.relation.empty() && tokens.size() > 3) {
            // SHOW of a relation's name, and more tokens after it.
            std::vector<std::string_view> unread = tokensOf(tokens, 2);
            // More than three tokens are known to be there, so skipping two leaves at least two
            // and back() is valid. For `SHOW a b c ;` the list is `b c ;`, and the note quotes `b
            // c`.
            if (unread.back() == ";") {
                unread.pop_back();
            }
            add(tokens.at(2), msg::fill(m::kShowNameOnly, joined(unread)));
        }
        checkNamedTarget();
        checkNameTaken();
        checkStatement();
        // The stable sort keeps notes on one token in the order they were added. checkOpenTaken
        // depends on it: its general advice and its lines for each name share one column, and the
        // advice has to stay first.
        std::stable_sort(notes_.begin(), notes_.end(),
                         [](const Note& a, const Note& b) { return a.column < b.column; });
        // A member is not moved from by a plain return, so the move is spelled out; it leaves
        // notes_ without its contents.
        return std::move(notes_);
    }

  private:
    // `index` must be a real node. The -1 that stands for "outside any evaluation" would turn into
    // a huge index here, so callers that may hold one test for it first.
    const Node& node(int index) const { return e_.nodes()[static_cast<std::size_t>(index)]; }

    // No more notes are wanted: a statement that deserves more than this
    // gets its first ones, and finding the rest would only cost time.
    bool full() const { return notes_.size() >= kMostNotesFound; }

    // `token` should be a view into the explanation's own line, since its column comes from where
    // it lies and not from its text. An empty token gets the length of the line and so sorts
    // behind the notes on real tokens. Past the limit the note is silently dropped.
    void add(std::string_view token, std::string text) {
        if (full()) {
            return;
        }
        std::size_t column = e_.columnOf(token);
        // Two checks can reach the same finding, for example two forms that both look at one
        // failed operand. Equal column and equal text count as the same note; the same text on
        // another token is kept.
        for (const Note& note : notes_) {
            if (note.column == column && note.text == text) {
                return;
            }
        }
        notes_.push_back({column, std::move(text)});
    }

    // The token at which the first form below `index` (itself included)
    // ended empty, or nullopt when every form there gave a result.
    std::optional<std::string_view> emptyBelow(int index) const {
        // The node itself is looked at first, then its children from left to right, each to its
        // full depth. The optional is needed because the token of a form that ended at the end of
        // the line is itself empty: "nothing failed" and "failed at the end" must stay apart.
        const Node& here = node(index);
        if (here.empty) {
            return here.emptyAt;
        }
        for (int child : here.children) {
            if (std::optional<std::string_view> at = emptyBelow(child)) {
                return at;
            }
        }
        return std::nullopt;
    }

    // True, with a note on `form`'s keyword, when its operand `operand`
    // came out as the empty relation of an earlier failure: what the form
    // does with it (its condition, its names) is not judged.
    bool onEmpty(const Node& form, int operand) {
        // Callers return as soon as this is true. Without it, a failed operand with no attributes
        // would make each name in a later list or condition look wrong and bury the one note that
        // matters.
        std::optional<std::string_view> at = emptyBelow(operand);
        if (!at) {
            return false;
        }
        // Still true, so the caller stops judging, but no second note is added.
        if (grammar::formWordNamed(*at)) {
            return true;  // a form where a name was wanted: its own note says all
        }
        // An expression that ended with the line has no token to quote, so a `;` is shown in its
        // place. That literal does not lie in the line, so ordinalOf finds no place for it and
        // adds no ordinal.
        std::string_view shown = at->empty() ? std::string_view(";") : *at;
        add(form.formToken, msg::fill(m::kOnEmpty, form.formToken, ordinalOf(shown), shown));
        return true;
    }

    // "second " when `token` (a view into the line) is the second of two or
    // more tokens of its text on the line, and so on; empty for the only one.
    std::string_view ordinalOf(std::string_view token) const {
        // Tokens are first compared by text to count the like ones, then by address to find which
        // of them is meant. In `a + b + c`, the second `+` ends with a count of 2 and a place of
        // 2, giving "the second ".
        std::size_t count = 0;
        std::size_t place = 0;
        for (std::string_view each : e_.tokens()) {
            if (each == token) {
                ++count;
                if (each.data() == token.data()) {
                    place = count;
                }
            }
        }
        // No ordinal for a token that stands alone, for a view that is not from this line, or for
        // a place beyond the words in kOrdinals; the note then names the token without saying
        // which one.
        if (count < 2 || place == 0 || place > std::size(m::kOrdinals)) {
            return {};
        }
        return m::kOrdinals[place - 1];
    }

    // The tokens from `first` (a view into the line) to the ")" that closes
    // the "(" it stands in, that ")" left out: the step a form inside
    // parentheses would be.
    std::string innerStep(std::string_view first) const {
        // From `select` in `( select ( a == "1" ) r ) ;` the depth goes to 1 at the inner "(",
        // back to 0 at its ")", and to -1 at the outer ")", which ends the step. What was gathered
        // is `select ( a == "1" ) r`.
        std::vector<std::string_view> step;
        int depth = 0;
        for (std::string_view token : e_.tokens()) {
            if (step.empty() && token.data() != first.data()) {
                continue;
            }
            // The order of the tests carries the logic. The depth is lowered only when the token
            // is ")", and a ")" that does not take it below zero falls through to the push, so
            // inner parentheses stay in the step. A `;` ends the step when the parenthesis was
            // never closed.
            if (token == "(") {
                ++depth;
            } else if (token == ")" && --depth < 0) {
                break;
            } else if (token == ";") {
                break;
            }
            step.push_back(token);
        }
        return joined(step);
    }

    // The token after `token` (a view into the line), or empty.
    std::string_view tokenAfter(std::string_view token) const {
        // The flag is tested before it is set, so the token returned is the one after the match.
        // The match is by address: a word that occurs twice must not give the neighbour of its
        // first occurrence.
        bool found = false;
        for (std::string_view each : e_.tokens()) {
            if (found) {
                return each;
            }
            found = each.data() == token.data();
        }
        return {};
    }

    // select, project or rename where a relation name was wanted: inside
    // parentheses, or as the operand of + - or *.
    void noteNestedForm(std::string_view word, const msg::Template<2>& why) {
        // The word and the step it begins fill both templates in the same order, so the caller
        // chooses only which explanation fits the place.
        add(word, msg::fill(why, word, innerStep(word)));
    }

    // A note on `token` where a relation name was wanted: `missing` when
    // the expression ended there, the name and `noRelation` for a name of no
    // relation, the token and `other` for anything else.
    void noteWanted(std::string_view token, std::string_view missing, std::string_view noRelation,
                    const msg::Template<1>& other) {
        // Three cases in order: nothing there, a word that could be a name, and punctuation or a
        // literal. Only the middle one is compared with the catalogue, since a near name for ")"
        // or a quoted text would mislead.
        if (token.empty() || token == ";") {
            add(token, std::string(missing));
        } else if (looksLikeName(token)) {
            std::string text = msg::fill(m::kNoRelation, token);
            std::string low = lowered(token);
            // `Select` becomes `select`, a form word, so the note points at the letter case and
            // offers no relation names. A word already in lower case skips this, because telling
            // the user to write it as it stands would be no help.
            if (low != token && grammar::formWordNamed(low)) {
                msg::appendFilled(text, m::kFormWordCase, low);
                add(token, std::move(text));
            } else {
                // The consequence goes in before the suggestion, so the note reads "names no
                // relation, so ...; did you mean ...?". The candidates are the names from before
                // the statement.
                add(token, withClosest(text + std::string(noRelation), token, e_.catalogue()));
            }
        } else {
            add(token, msg::fill(other, token));
        }
    }

    // `at`: the evaluation that ended (-1 outside any).
    void explainEnding(Ending why, std::string_view token, int at) {
        // The empty token and `;` both mean that the statement ended where something more was
        // expected.
        bool missing = token.empty() || token == ";";
        switch (why) {
            case Ending::NotAForm:
                noteWanted(token, m::kExpressionMissing, m::kFormEmpty, m::kBeginsNoForm);
                break;
            case Ending::NoOpenParenthesis:
                add(token, std::string(m::kSelectNeedsParenthesis));
                break;
            case Ending::NoOperator: {
                // Without a node there is no name to put into an example, so the branches below
                // that quote one require it, and the rest falls to the plain "not an operator"
                // note.
                const Node* ended = at >= 0 ? &node(at) : nullptr;
                std::string name;
                if (ended != nullptr) {
                    // The name quoted is that of the left operand. A node with children takes it
                    // from the first child, as its own token may be a "(".
                    name = ended->children.empty() ? std::string(ended->at)
                                                   : std::string(node(ended->children.front()).at);
                }
                // For `b <- a ;` the form ends at `;` with the name `a`, and the note explains
                // that a copy is written `a + a`. This case goes first, since the tests after it
                // look for a real token.
                if (missing && ended != nullptr) {
                    add(token, msg::fill(m::kNameAlone, name, name, name));
                } else if (token == ")" && ended != nullptr && ended->at == "(" &&
                           !ended->children.empty()) {
                    // ( name ): the parentheses are what the person meant to drop.
                    std::string text = msg::fill(m::kLoneName, name, name, name);
                    // Only in a query does a name in parentheses suggest that a copy was wanted,
                    // so the hint on copying is added just when the second token is the arrow.
                    if (e_.tokens().at(1) == grammar::kAssign) {
                        msg::appendFilled(text, m::kCopy, name, name);
                    }
                    // The note goes on the opening parenthesis, where the mistake begins, and not
                    // on the ")" at which the evaluation ended.
                    add(ended->at, std::move(text));
                } else if (lowered(token) == "join" && ended != nullptr) {
                    // Any letter case of the word is taken. For `a JOIN b` the name is `a` and the
                    // token after is `b`, so the example of a product uses the user's own
                    // operands.
                    add(token, msg::fill(m::kJoin, token, name, tokenAfter(token)));
                } else {
                    add(token, msg::fill(m::kNotAnOperator, token));
                }
                break;
            }
            case Ending::NoOperand:
                // A form word here is not a misspelt relation name but a nested step the grammar
                // does not take. It is caught before noteWanted, which would otherwise say that it
                // names no relation.
                if (grammar::formWordNamed(token)) {
                    noteNestedForm(token, m::kNestedOperand);
                } else {
                    noteWanted(token, m::kOperandMissing, m::kFormEnds, m::kNotAnOperand);
                }
                break;
            case Ending::UnknownAfterParenthesis:
                if (grammar::formWordNamed(token)) {
                    noteNestedForm(token, m::kNestedForm);
                } else if (missing) {
                    add(token, std::string(m::kOperandMissing));
                } else {
                    add(token, withClosest(msg::fill(m::kUnknownAfterParenthesis, token), token,
                                           e_.catalogue()));
                }
                break;
        }
    }

    // Selects are judged from their condition events and renames in checkRenameCount, so union,
    // difference and project are what remains to be checked when a form returns.
    void checkLeft(const Node& left) {
        if (left.form == Form::Union || left.form == Form::Difference) {
            checkCompatible(left);
        } else if (left.form == Form::Project) {
            checkProjectList(left);
        }
    }

    void checkCompatible(const Node& form) {
        // Without two children there is nothing to compare. The tests run from left to right and
        // stop at the first that holds, so when the left operand failed the form gets a note for
        // that one alone.
        if (form.children.size() < 2 || onEmpty(form, form.children[0]) ||
            onEmpty(form, form.children[1])) {
            return;
        }
        const std::vector<std::string>& a = node(form.children[0]).attributes;
        const std::vector<std::string>& b = node(form.children[1]).attributes;
        // Names and their order must be equal. Types play no part in whether the operands are
        // compatible, so a difference in types is a remark on a valid operation.
        if (a == b) {
            checkSameTypes(form);
            return;
        }
        if (a.size() != b.size()) {
            add(form.formToken, msg::fill(m::kIncompatibleCount, a.size(), b.size()));
            return;
        }
        std::size_t i = 0;
        // The loop needs no bound: the lists are known to differ and to have the same length, so
        // some place must differ. For (x, y) and (x, z) it stops at index 1, and the note says
        // attribute 2.
        while (a[i] == b[i]) {
            ++i;
        }
        add(form.formToken, msg::fill(m::kIncompatibleAt, i + 1, a[i], b[i]));
    }

    // Union-compatible by name, but an attribute's types differ: the
    // operators compare the cells as texts, whatever the types say.
    void checkSameTypes(const Node& form) {
        const Node& left = node(form.children[0]);
        const Node& right = node(form.children[1]);
        // The type lists are filled apart from the attribute names, so their lengths are compared
        // before they are indexed together. If they do not match, no remark is made.
        if (left.types.size() != left.attributes.size() ||
            right.types.size() != left.types.size()) {
            return;
        }
        for (std::size_t i = 0; i < left.types.size(); ++i) {
            // The first attribute whose types differ is enough: one note for the form, with the
            // ending that fits its operator, since the effect differs between union and
            // difference.
            if (left.types[i] != right.types[i]) {
                std::string text = msg::fill(m::kTypesDiffer, form.formToken, left.attributes[i],
                                             left.types[i], right.types[i]);
                text += form.form == Form::Union ? m::kTypesUnion : m::kTypesDifference;
                add(form.formToken, std::move(text));
                return;
            }
        }
    }

    void checkProjectList(const Node& form) {
        // The operand is the last child. When it came out empty because of an earlier failure,
        // each listed name would seem unknown, so the list is left alone.
        if (form.children.empty() || onEmpty(form, form.children.back())) {
            return;
        }
        const Node& operand = node(form.children.back());
        // Built once, ahead of the loop, since the same text goes into the note on each unknown
        // name.
        std::string attributes = parenthesised(operand.attributes);
        for (std::string_view name : form.list) {
            // Each unknown name costs a distance to each attribute, so the loop stops as soon as
            // further notes would be dropped anyway.
            if (full()) {
                return;
            }
            // The list holds its commas as tokens of their own, and they are passed over together
            // with the names that are known.
            if (name == "," || indexOf(operand.attributes, name) >= 0) {
                continue;
            }
            add(name, withClosest(msg::fill(m::kNoAttribute, name, attributes) +
                                      std::string(m::kProjectDrops),
                                  name, operand.attributes));
        }
    }

    // A condition of one comparison of an attribute with a text that chose
    // as if no tuple held the text, when one holds it but for letter case.
    void checkCase(const Explanation::Condition& condition) {
        // With a fourth token the condition is more than one comparison, and the first three
        // tokens no longer tell the whole of it. Otherwise token 0 is the attribute and token 2
        // the quoted text.
        if (!condition.otherCase.empty() && !condition.tokens.hasAtLeast(4)) {
            add(condition.tokens.at(2), msg::fill(m::kOtherCase, condition.tokens.at(2),
                                                  condition.tokens.at(0), condition.otherCase));
        }
    }

    void checkCondition(const Explanation::Condition& condition) {
        // A select keeps all its tuples when its condition cannot be read, while an UPDATE or
        // DELETE is refused. This flag chooses between those two texts, the keyword shown in an
        // example and the token to point at.
        bool inSelect = condition.node >= 0;
        if (inSelect) {
            const Node& select = node(condition.node);
            if (!select.children.empty() && onEmpty(select, select.children.back())) {
                return;
            }
        }
        TokenList tokens = condition.tokens;
        // A short condition does not end the check. The steps below test for the tokens they
        // judge, so `select ( agge )` can be told both that it is incomplete and that `agge` names
        // no attribute.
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
        // An empty condition has no left side to be wrong, and the note on its length already
        // covers it.
        if (!tokens.empty() && leftIndex < 0) {
            add(leftToken,
                withClosest(msg::fill(m::kNoAttribute, leftToken, attributes), leftToken, names));
        }
        std::string_view op = tokens.at(1);
        std::string_view rightToken = tokens.at(2);
        // Needs a second token but no third: a wrong operator is worth a note even when the value
        // is missing.
        if (tokens.hasAtLeast(2) && !isComparison(op)) {
            std::string text = msg::fill(m::kNotAnOperatorOfSix, op);
            text += inSelect ? m::kSelectKeepsAll : m::kChangeRefuses;
            // A corrected condition is offered only when its other two parts hold up. For `age =
            // "3"` in a select, with `age` an attribute, it reads `select ( age == "3" )`.
            if (leftIndex >= 0 && tokens.hasAtLeast(3)) {
                msg::appendFilled(text, m::kWrite,
                                  std::string(inSelect ? grammar::kSelect : grammar::kWhere) +
                                      " ( " + std::string(leftToken) + " " +
                                      std::string(meantOperator(op)) + " " +
                                      std::string(rightToken) + " )");
            }
            add(op, std::move(text));
        }
        int rightIndex = indexOf(names, rightToken);
        // At most one side is reported, the left before the right. A right side that is no
        // attribute is not judged here, because only attributes have a declared type to look up.
        if (isOrdering(op) && leftIndex >= 0) {
            std::string_view notInteger;
            if (!condition.integer[static_cast<std::size_t>(leftIndex)]) {
                notInteger = leftToken;
            } else if (rightIndex >= 0 &&
                       !condition.integer[static_cast<std::size_t>(rightIndex)]) {
                notInteger = rightToken;
            }
            if (!notInteger.empty()) {
                add(op, msg::fill(m::kComparesIntegers, op, notInteger));
            }
        }
        // An unquoted value such as `3` is neither an attribute nor a literal. The note shows it
        // in quotes, and also offers near attribute names, since a misspelt attribute looks just
        // the same.
        if (tokens.hasAtLeast(3) && rightIndex < 0 && !rightToken.starts_with('"')) {
            add(rightToken, withClosest(msg::fill(m::kComparedAsEmpty, rightToken, rightToken),
                                        rightToken, names));
        }
        // Equal text is enough, because a name finds the first attribute that carries it: both
        // sides then read the same cell of each tuple.
        if (leftIndex >= 0 && leftToken == rightToken && isComparison(op)) {
            std::string text = msg::fill(
                m::kItself,
                joined(std::vector<std::string_view>({tokens.at(0), tokens.at(1), tokens.at(2)})),
                leftToken);
            std::size_t twins =
                static_cast<std::size_t>(std::count(names.begin(), names.end(), leftToken));
            // After a product of r(a, b) and s(a, c) the names hold `a` twice, so `a == a` was
            // likely meant to match the two relations. The count of 2 turns the plain remark into
            // the advice to rename first.
            if (twins > 1) {
                msg::appendFilled(text, m::kTwins, twins, leftToken);
            }
            add(rightToken, std::move(text));
        }
        if (!condition.otherCase.empty()) {
            add(rightToken, msg::fill(m::kOtherCase, rightToken, leftToken, condition.otherCase));
        }
        // Ordering operators are left out, as a side that is not an INTEGER attribute has its own
        // note above. Both indices are known to be valid, which checkMixedTypes relies on.
        if (leftIndex >= 0 && rightIndex >= 0 && isComparison(op) && !isOrdering(op)) {
            checkMixedTypes(condition, leftIndex, rightIndex);
        }
        if (tokens.hasAtLeast(4)) {
            // The note quotes all that follows the third token and sits on the fourth.
            // bothOrEither may add nothing, in which case the plain remark stands alone.
            add(tokens.at(3),
                msg::fill(m::kAfterThird, joined(tokensOf(tokens, 3))) + bothOrEither(condition));
        }
    }

    // == or != between an INTEGER attribute and a VARCHAR one.
    void checkMixedTypes(const Explanation::Condition& condition, int leftIndex, int rightIndex) {
        // Expects two valid indices into the condition's attributes. Only a pair with exactly one
        // INTEGER side goes on; two VARCHAR attributes of different lengths are compared as texts
        // without surprise. The types are also checked for length, as they are a list of their
        // own.
        auto l = static_cast<std::size_t>(leftIndex);
        auto r = static_cast<std::size_t>(rightIndex);
        if (condition.integer[l] == condition.integer[r] || condition.types.size() <= l ||
            condition.types.size() <= r) {
            return;
        }
        TokenList tokens = condition.tokens;
        // Reads the first letter of the type as CREATE TABLE writes it: "an INTEGER", but "a
        // VARCHAR". The type must not be empty.
        auto article = [](std::string_view type) { return type.front() == 'I' ? m::kAn : m::kA; };
        std::string text = msg::fill(
            m::kMixedTypes,
            joined(std::vector<std::string_view>({tokens.at(0), tokens.at(1), tokens.at(2)})),
            tokens.at(0), article(condition.types[l]), condition.types[l], tokens.at(2),
            article(condition.types[r]), condition.types[r], tokens.at(1));
        // The count is there only if the condition got as far as choosing tuples; otherwise the
        // note goes without its figures.
        if (condition.chose) {
            msg::appendFilled(text, m::kMixedChose, *condition.chose, condition.tuples);
        }
        add(tokens.at(1), std::move(text));
    }

    // After a condition's third token, `and` or `or` and a second
    // comparison: how a select says both or either.
    std::string bothOrEither(const Explanation::Condition& condition) const {
        // The tokens are taken by position: 0 to 2 are the first comparison, 3 is the joining
        // word, 4 to 6 the second comparison. Hence at least seven are needed, and what follows
        // the seventh does not enter the advice.
        TokenList tokens = condition.tokens;
        std::string word = lowered(tokens.at(3));
        if (condition.node < 0 || !tokens.hasAtLeast(7) || (word != "and" && word != "or")) {
            return {};
        }
        const Node& select = node(condition.node);
        // The rewriting repeats the operand by name in separate statements, which works only for
        // an operand that is a plain name. For a nested expression no advice is given.
        if (select.children.empty() || !node(select.children.back()).leaf) {
            return {};
        }
        std::string operand(node(select.children.back()).at);
        std::vector<std::string_view> all = tokensOf(tokens);
        std::string first = joined(std::vector<std::string_view>(all.begin(), all.begin() + 3));
        std::string second =
            joined(std::vector<std::string_view>(all.begin() + 4, all.begin() + 7));
        // "Both" becomes a select from the result of a select and names the operand once. "Either"
        // becomes two selects and a union, so the operand is filled in twice.
        if (word == "and") {
            return msg::fill(m::kBoth, first, operand, second);
        }
        return msg::fill(m::kEither, first, operand, second, operand);
    }

    // The attribute an example of UPDATE or DELETE is written with: the
    // first of the target's attributes that the statement names, else its
    // first attribute; and whether it is an INTEGER attribute.
    std::pair<std::string, bool> exampleAttribute() const {
        // Without a known target, or with one that has no attributes, a made-up `a` of text type
        // stands in, so callers always get something to write an example with.
        const auto& target = e_.changeTarget();
        if (!target || target->attributes.empty()) {
            return {"a", false};
        }
        // Using an attribute the user has typed keeps the example close to the statement. In
        // `UPDATE r SET age 3 ;` the token `age` is found and the example is about `age`, provided
        // r has that attribute.
        for (std::string_view token : e_.tokens()) {
            int i = indexOf(target->attributes, token);
            if (i >= 0) {
                return {target->attributes[static_cast<std::size_t>(i)],
                        target->integer[static_cast<std::size_t>(i)]};
            }
        }
        // `integer` runs parallel to `attributes`, so the non-empty test above covers both calls
        // of front().
        return {target->attributes.front(), target->integer.front()};
    }

    std::string exampleSet() const {
        // Values in a SET list follow the type of their column: a bare 1 for an INTEGER attribute,
        // a quoted text otherwise.
        auto [name, integer] = exampleAttribute();
        return std::string(grammar::kSet) + " ( " + name + " = " + (integer ? "1" : "\"text\"") +
               " )";
    }

    // Unlike in a SET list, the value is quoted even for an INTEGER attribute, because a condition
    // takes an unquoted word that is no attribute as the empty text.
    std::string exampleWhere() const {
        auto [name, integer] = exampleAttribute();
        return std::string(grammar::kWhere) + " ( " + name +
               " == " + (integer ? "\"1\"" : "\"text\"") + " )";
    }

    // Where UPDATE or DELETE stopped reading, and what it wanted there.
    void explainStop(Wanted wanted, std::string_view token) {
        // Each kind of stop has its own sentence, mostly followed by an example built from the
        // target's own attributes. The note goes on the token where reading stopped, or at the end
        // of the line if that token is empty.
        std::string text;
        switch (wanted) {
            case Wanted::Set:
                text = std::string(m::kWantedSet) + msg::fill(m::kAsIn, exampleSet());
                break;
            case Wanted::Parenthesis:
                text = std::string(m::kWantedParenthesis) + msg::fill(m::kAsIn, exampleSet());
                break;
            case Wanted::Assignment:
                text = msg::fill(m::kWantedAssignment, token) + msg::fill(m::kAsIn, exampleSet());
                break;
            case Wanted::Value:
                text = std::string(m::kWantedValue) + msg::fill(m::kAsIn, exampleSet());
                break;
            case Wanted::Close:
                text = std::string(m::kWantedClose) + msg::fill(m::kAsIn, exampleSet());
                break;
            case Wanted::Scope:
                text = std::string(m::kWantedScope) + msg::fill(m::kAsIn, exampleWhere());
                break;
            case Wanted::From: {
                const auto& target = e_.changeTarget();
                // The example is a whole DELETE statement, as the part that is missing comes
                // before the name. `t` takes the place of the name when the target is not known.
                text = std::string(m::kWantedFrom) +
                       msg::fill(m::kAsIn, std::string(grammar::kDelete) + " " +
                                               std::string(grammar::kFrom) + " " +
                                               (target ? target->name : std::string("t")) + " " +
                                               exampleWhere() + " ;");
                break;
            }
            case Wanted::Attribute: {
                const auto& target = e_.changeTarget();
                // With no target there are no attributes to list or to compare with. The unknown
                // relation gets its note from checkChangeTarget.
                if (!target) {
                    return;
                }
                text =
                    withClosest(msg::fill(m::kNoAttribute, token,
                                          target->name + " " + parenthesised(target->attributes)),
                                token, target->attributes);
                break;
            }
        }
        add(token, std::move(text));
    }

    // A value that does not fit its column.
    void explainRefusal(const Explanation::Refusal& refusal) {
        std::string text;
        // A source attribute is set only when the values came from a relation. The token is then
        // no literal, so this case must be settled before the other two look at quotes.
        if (!refusal.from.empty()) {
            text = msg::fill(m::kResultInto, refusal.from, refusal.fromType, refusal.into);
        } else if (refusal.intoType == grammar::kInteger) {
            // The literal is quoted, so the first character can be dropped; the closing quote is
            // tested for, since it may be missing. Both `"12"` and `"12` give 12, and a lone quote
            // gives the empty text.
            std::string_view inside = refusal.token.substr(1);
            if (inside.ends_with('"')) {
                inside.remove_suffix(1);
            }
            text = msg::fill(m::kQuotedForInteger, refusal.token, refusal.into, inside);
        } else {
            // The token is named twice: once as it was written and once in the quotes it lacks.
            text = msg::fill(m::kUnquotedForText, refusal.token, refusal.into, refusal.intoType,
                             refusal.token);
        }
        add(refusal.token, std::move(text));
    }

    // UPDATE or DELETE of a name no relation has.
    void checkChangeTarget() {
        // A recorded target proves that the relation was found, so there is nothing to say about
        // its name.
        if (!e_.isChange() || e_.changeTarget()) {
            return;
        }
        std::string_view name = e_.changeTargetName();
        // Punctuation or nothing in the name's place is not a misspelt name, so no near names are
        // sought for it.
        if (looksLikeName(name)) {
            add(name, withClosest(msg::fill(m::kNoRelation, name), name, e_.catalogue()));
        }
    }

    // INSERT INTO and CLOSE of a name no relation has.
    void checkNamedTarget() {
        // The two statements share the check and differ in what did not happen; any other
        // statement leaves here.
        std::string_view name = outcome_.acted.relation;
        std::string_view tail;
        if (outcome_.acted.statement == Statement::Insert) {
            tail = m::kNothingInserted;
        } else if (outcome_.acted.statement == Statement::Close) {
            tail = m::kNothingClosed;
        } else {
            return;
        }
        // relationsNamed looks at the catalogue from before the statement. That matters for CLOSE,
        // whose relation is gone afterwards: asking the engine now would make each successful
        // CLOSE look like a mistake.
        if (name.empty() || !looksLikeName(name) || e_.relationsNamed(name) > 0 ||
            outcome_.end != LineEnd::Ran) {
            return;
        }
        add(name,
            withClosest(msg::fill(m::kNoRelation, name) + std::string(tail), name, e_.catalogue()));
    }

    // A query or CREATE TABLE that made a second relation of a name, and an
    // OPEN whose script made relations of names taken already.
    void checkNameTaken() {
        // A statement that did not run to its end is passed over, since this note tells the user
        // to undo and repeat something that took place.
        if (outcome_.end != LineEnd::Ran) {
            return;
        }
        const ActedOn& acted = outcome_.acted;
        if (acted.statement == Statement::Open) {
            checkOpenTaken(acted.scriptName);
            return;
        }
        std::string_view name = acted.relation;
        // The count is from before the statement, so the relation just made is not in it: zero
        // means the name was free.
        if ((acted.statement != Statement::Create && acted.statement != Statement::Query) ||
            name.empty() || e_.relationsNamed(name) == 0) {
            return;
        }
        add(name, msg::fill(m::kNameTaken, name, name, name));
    }

    // An OPEN whose script made relations of names taken already: a note
    // with what to do instead, then one on what happened to each name.
    void checkOpenTaken(std::string_view script) {
        // The keys are views of the names held by the engine. They stay valid here because the
        // engine is only read while this runs.
        std::unordered_map<std::string_view, std::size_t> counts;
        std::vector<std::string_view> order;
        after_.forEachRelation([&](const Relation& relation) {
            // The count is zero only at the first sight of a name, so `order` lists each name
            // once, in the order of the walk. The map alone would give them in no fixed order.
            if (counts[relation.nameRef()]++ == 0) {
                order.push_back(relation.nameRef());
            }
        });
        std::vector<std::string_view> taken;
        for (std::string_view name : order) {
            std::size_t before = e_.relationsNamed(name);
            // A name counts when it was there before and there are more of it now. One `r` before
            // and two after is reported; a new name the script made twice is not, and neither is
            // an old one it left alone.
            if (before > 0 && counts[name] > before) {
                taken.push_back(name);
            }
        }
        if (taken.empty()) {
            return;
        }
        // For a and b this grows to "CLOSE a ; CLOSE b ; ", ready to be typed in as it stands once
        // the last blank is gone.
        std::string closes;
        for (std::string_view name : taken) {
            msg::appendFilled(closes, m::kCloseEach, name);
        }
        closes.pop_back();  // the blank after the last
        // The notes on single names go on this same token, so this one must be added before them
        // to be read first.
        add(script, msg::fill(m::kOpenTaken, closes));
        for (std::string_view name : taken) {
            std::string text = msg::fill(m::kOpenTakenName, name, name);
            const Relation* older = after_.findRelation(name);
            std::size_t before = e_.tuplesBefore(name);
            // If the older relation held 4 tuples and now holds 7, the note says that 3 were
            // inserted into it. The comparison also keeps the unsigned subtraction from wrapping
            // when the relation has not grown.
            if (older != nullptr && older->tupleCount() > before) {
                msg::appendFilled(text, m::kOpenTakenInserted, older->tupleCount() - before, name,
                                  older->tupleCount());
            }
            add(script, std::move(text));
        }
    }

    // A line that is no statement: no final ";" token, a word such as
    // `help`, a command word in the wrong case, or a first word that is no
    // command with no "<-" after it.
    void checkStatement() {
        TokenList tokens = e_.tokens();
        if (tokens.empty()) {
            return;
        }
        std::string_view first = tokens.front();
        std::string low = lowered(first);
        bool query = tokens.at(1) == grammar::kAssign;
        // True for a word alone or with just a `;` after it. A longer line that begins with `help`
        // is left to the general checks below.
        if (!tokens.hasAtLeast(2) || (tokens.at(1) == ";" && !tokens.hasAtLeast(3))) {
            if (low == "help" || low == "exit" || low == "quit") {
                // `EXIT` exactly so is a real command and goes on, so that a missing `;` can still
                // be pointed out. `exit`, `quit` and `help` get a note and end the check, since a
                // remark on the `;` would only distract.
                if (first != grammar::kExit) {
                    add(first, msg::fill(m::kNoStatement, first));
                    return;
                }
            }
        }
        // `show r ;` gets the hint on capitals. A query is exempt because its first word is a name
        // of the user's choice: `show <- a + b ;` is no misspelt command.
        if (!query && !isCommandWord(first) && isCommandWord(uppered(first))) {
            // The other branch requires that the message came from this line itself, not from a
            // file, and that the line ends in `;`; a line without one gets its note further down.
            add(first, msg::fill(m::kCapitals, first, uppered(first)));
        } else if (outcome_.end == LineEnd::Fatal && outcome_.message == msg::kNotACommand &&
                   outcome_.place.file.empty() && tokens.back() == ";") {
            std::string_view glued;
            for (std::string_view token : tokens) {
                // A token longer than the arrow that contains it, such as `a<-b`, explains why the
                // line was not read as a query. The arrow alone has two characters and is passed
                // over.
                if (token.size() > 2 && token.find(grammar::kAssign) != std::string_view::npos) {
                    glued = token;
                    break;
                }
            }
            if (!glued.empty()) {
                add(glued, msg::fill(m::kGluedArrow, glued));
            } else {
                add(first, std::string(m::kNotAStatement));
            }
        }
        // Independent of the findings above, so a line can get both a note on its first word and
        // one on its end.
        std::string_view last = tokens.back();
        if (last != ";") {
            // In `SHOW r;` the last token is `r;`, and the note goes on that token. With no `;` at
            // its end there is no token to blame, so an empty one places the note at the end of
            // the line.
            if (last.size() > 1 && last.ends_with(';')) {
                add(last, msg::fill(m::kGluedSemicolon, last));
            } else {
                add(std::string_view(), std::string(m::kNoFinalSemicolon));
            }
        }
    }

    void checkRenameCount() {
        for (const Node& form : e_.nodes()) {
            // A rename that returned a result had a fitting number of names, so only those that
            // did not finish are looked at, and only if they got as far as an operand.
            if (form.form != Form::Rename || form.finished || form.children.empty()) {
                continue;
            }
            const Node& operand = node(form.children.back());
            if (onEmpty(form, form.children.back())) {
                continue;
            }
            // The attributes of an operand mean something only once it has returned, so an
            // unfinished one is not counted.
            if (operand.finished && operand.attributes.size() != form.newNames.size()) {
                add(form.formToken,
                    msg::fill(m::kRenameGives, form.newNames.size(), operand.attributes.size()));
            }
        }
    }

    // Works out which of the tokens left by the outermost evaluation are truly surplus: the final
    // `;` and the closing parentheses that belong to the nesting are taken off, and the rest, if
    // any, is quoted in one note.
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
        // Counts how many ")" may be left over without fault: one for each node that began at "(",
        // and one more for each rename whose operand is not a plain name.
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
        // Closing parentheses come off the front first, then off the back, within the one count.
        // With two allowed and `) - d )` unread, one goes at each end and `- d` is left to report.
        while (closing > 0 && first < unread.size() && unread[first] == ")") {
            ++first;
            --closing;
        }
        // The bound on `first` matters as much as the count: once the front loop has passed over
        // the whole list, the back must not be touched, or `first` would point beyond its end.
        while (closing > 0 && first < unread.size() && unread.back() == ")") {
            unread.pop_back();
            --closing;
        }
        if (first == unread.size()) {
            return;
        }
        unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(first));
        std::string rest = joined(unread);
        std::string text = msg::fill(m::kNotRead, rest);
        // An operator at the front means the user chained operations. Any other leftover is just
        // reported as not read.
        if (isOperator(unread.front())) {
            // The exact rewriting is given only when both operands are plain names outside
            // parentheses. For `a + b - c` it is built from `a`, `+`, `b` and the rest `- c`,
            // giving `a + ( b - c )`. The size is tested before the children are indexed.
            bool simple = root.at != "(" && root.children.size() == 2 &&
                          node(root.children[0]).leaf && node(root.children[1]).leaf &&
                          (root.form == Form::Union || root.form == Form::Difference ||
                           root.form == Form::Product);
            if (simple) {
                msg::appendFilled(text, m::kWrite,
                                  "`" + std::string(root.at) + " " + std::string(root.formToken) +
                                      " ( " + std::string(node(root.children[1]).at) + " " + rest +
                                      " )`");
            } else {
                text += m::kNestOnTheRight;
            }
        }
        add(unread.front(), std::move(text));
    }

    // Tokens are split at blanks, so a missing blank shows up as an odd token. These notes come
    // from the tokens alone and are found whether or not the evaluation reached them.
    void checkLexical() {
        for (std::string_view token : e_.tokens()) {
            if (full()) {
                return;
            }
            // A parenthesis or comma alone is as it should be, and a quoted text may hold any of
            // them. Of longer tokens the first and last characters are looked at, which catches
            // `select(` and `a,`.
            if (token.size() > 1 && token.front() != '"') {
                auto punctuation = [](char c) { return c == '(' || c == ')' || c == ','; };
                if (punctuation(token.front()) || punctuation(token.back())) {
                    add(token, msg::fill(m::kGlued, token));
                }
            }
            // When the last quote in the token is the one at its start, there is no closing one.
            // This also holds for a token that is a single quote.
            if (!token.empty() && token.front() == '"' && token.rfind('"') == 0) {
                add(token, msg::fill(m::kUnclosedQuote, token));
            }
        }
    }

    const Explanation& e_;
    const LineOutcome& outcome_;
    const DBEngine& after_;
    std::vector<Note> notes_;
};

}  // namespace

// The Finder lives for this one call, which suits its references to the arguments and a list that
// is moved out at the end. The notes own their texts, so they can outlive all three arguments.
std::vector<Note> findNotes(const Explanation& explanation, const LineOutcome& outcome,
                            const DBEngine& after) {
    return Finder(explanation, outcome, after).notes();
}

// The least number of inserted, removed or replaced characters that turns one name into the other,
// letter case aside. Two swapped neighbours cost 2: `nmae` is 2 away from `name`.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::string x = lowered(a);
    std::string y = lowered(b);
    // One row of the usual table is enough. Before each round, row[j] is the distance between the
    // part of x handled so far and the first j characters of y; at the start, with nothing of x,
    // that is j insertions.
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // Holds the value up and to the left of the cell being worked out. It has to be saved, as
        // row[0] and then each cell is overwritten in place.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            // The old value is needed twice: now as the cell above, and in the next round as the
            // diagonal, after row[j] has been replaced.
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
    // The tolerance grows with the length: 0 for up to two characters, 1 for three or four, 2 for
    // five to eight, 3 from nine on. Even at 0 a name that differs only in letter case is found,
    // since the distance ignores case: `R` suggests `r`.
    std::size_t limit = name.size() <= 2   ? 0
                        : name.size() <= 4 ? 1
                                           : std::max<std::size_t>(2, name.size() / 3);
    // One more than the limit, so the first candidate within the limit always counts as an
    // improvement.
    std::size_t best = limit + 1;
    std::vector<std::string> found;
    for (const std::string& candidate : candidates) {
        // The very same name is no suggestion. It can turn up when a word is a known name but
        // stands where it does not fit.
        if (candidate == name) {
            continue;
        }
        std::size_t d = editDistance(name, candidate);
        if (d > limit) {
            continue;
        }
        // A closer candidate discards the farther ones found before it, so the result holds names
        // of one distance only.
        if (d < best) {
            best = d;
            found.clear();
        }
        // At most three, taken in the order of the candidates. Later ones at the same distance are
        // dropped, but the search goes on, since a closer one may still come.
        if (d == best && found.size() < 3) {
            found.push_back(candidate);
        }
    }
    return found;
}
