// The observed evaluation of one statement; see explanation.h.
#include "shell/explain/explanation.h"

#include <unordered_set>
#include <utility>

#include "language/condition.h"
#include "store/grammar.h"

Explanation::Explanation(std::string_view line, TokenList tokens, const DBEngine& engine)
    : line_(line), tokens_(tokens) {
    // Copies each relation's name and tuple count, not the relation, so the figures stay those
    // from before the statement even after it has changed or removed tuples. For that, the
    // Explanation has to be built before the statement runs.
    engine.forEachRelation([&](const Relation& relation) {
        before_.push_back({relation.nameRef(), relation.tupleCount()});
    });
}

const std::vector<std::string>& Explanation::catalogue() const {
    if (!catalogue_) {
        std::vector<std::string> names;
        std::unordered_set<std::string_view> seen;
        for (const Known& known : before_) {
            // Keeps a name's first appearance only: Food, MoarFood, Food gives Food, MoarFood. The
            // set holds views of the names in before_, which does not change meanwhile.
            if (seen.insert(known.name).second) {
                names.push_back(known.name);
            }
        }
        catalogue_ = std::move(names);
    }
    return *catalogue_;
}

Explanation::Named Explanation::named(std::string_view name) const {
    // Below this many relations, reading them through costs less than an index.
    constexpr std::size_t kIndexFrom = 32;
    if (before_.size() < kIndexFrom) {
        Named found;
        for (const Known& known : before_) {
            // Every relation of the name is counted, but the tuples are those of the first: two
            // named pets with 3 and 5 tuples give count 2 and tuples 3. The index below must keep
            // the same rule.
            if (known.name == name && found.count++ == 0) {
                found.tuples = known.tuples;
            }
        }
        return found;
    }
    if (!index_) {
        // The keys view the strings in before_, so before_ must not grow or change once the index
        // exists.
        std::unordered_map<std::string_view, Named> index;
        index.reserve(before_.size());
        for (const Known& known : before_) {
            Named& entry = index[known.name];
            if (entry.count++ == 0) {
                entry.tuples = known.tuples;
            }
        }
        index_ = std::move(index);
    }
    auto found = index_->find(name);
    return found == index_->end() ? Named{} : found->second;
}

std::size_t Explanation::relationsNamed(std::string_view name) const {
    return named(name).count;
}

std::size_t Explanation::tuplesBefore(std::string_view name) const {
    return named(name).tuples;
}

bool Explanation::isChange() const {
    return tokens_.front() == grammar::kUpdate || tokens_.front() == grammar::kDelete;
}

std::string_view Explanation::changeTargetName() const {
    if (tokens_.front() == grammar::kUpdate) {
        return tokens_.at(1);
    }
    if (tokens_.front() == grammar::kDelete) {
        // FROM may be absent: the target is the third token in DELETE FROM pets and the second in
        // DELETE pets.
        return tokens_.at(1) == grammar::kFrom ? tokens_.at(2) : tokens_.at(1);
    }
    return {};
}

void Explanation::noteChangeTarget(const DBEngine& engine) {
    std::string_view name = changeTargetName();
    if (const Relation* relation = engine.findRelation(name)) {
        Snapshot target{
            relation->nameRef(), relation->getAttributeNames(), {}, relation->tupleCount()};
        for (const Attribute& attribute : relation->attributeList()) {
            target.integer.push_back(attribute.typeRef() == grammar::kInteger);
        }
        target_ = std::move(target);
    }
}

std::size_t Explanation::columnOf(std::string_view token) const {
    const char* begin = line_.data();
    const char* end = begin + line_.size();
    // Compares addresses, not text, so the token must be a view into the line itself. In "x <- a
    // ;" the token a gives 5; an equal "a" stored elsewhere gives 8, the line's length, as a null
    // view does. The end is included for an empty token that stands there.
    if (token.data() != nullptr && token.data() >= begin && token.data() <= end) {
        return static_cast<std::size_t>(token.data() - begin);
    }
    return line_.size();
}

int Explanation::addNode(std::string_view at) {
    Node node;
    node.at = at;
    node.parent = open_.empty() ? -1 : open_.back();
    int index = static_cast<int>(nodes_.size());
    if (node.parent >= 0) {
        // Parents and children are linked by index, because push_back may move the nodes and leave
        // pointers dangling. A parent always has a lower index than its children.
        nodes_[static_cast<std::size_t>(node.parent)].children.push_back(index);
    }
    nodes_.push_back(std::move(node));
    return index;
}

void Explanation::entered(std::string_view token) {
    // Opens a node that stays on the stack until left() closes it; whatever is reported in between
    // belongs to the innermost open node. The calls must therefore pair up.
    open_.push_back(addNode(token));
}

void Explanation::recognised(Form form, std::string_view token) {
    if (!open_.empty()) {
        Node& node = nodes_[static_cast<std::size_t>(open_.back())];
        node.form = form;
        node.formToken = token;
    }
}

void Explanation::listRead(TokenList list) {
    if (!open_.empty()) {
        nodes_[static_cast<std::size_t>(open_.back())].list = list;
    }
}

void Explanation::nameTaken(std::string_view token) {
    if (!open_.empty()) {
        nodes_[static_cast<std::size_t>(open_.back())].newNames.push_back(token);
    }
    events_.push_back({Event::Kind::NameTaken, open_.empty() ? -1 : open_.back(), token});
}

namespace {

std::vector<std::string> typesOf(const Relation& relation) {
    std::vector<std::string> types;
    for (const Attribute& attribute : relation.attributeList()) {
        types.emplace_back(attribute.typeText());
    }
    return types;
}

}  // namespace

void Explanation::operandNamed(std::string_view token, const Relation& relation) {
    Node& node = nodes_[static_cast<std::size_t>(addNode(token))];
    // A named relation has no parts, so it is finished at once and never put on the stack; no
    // left() follows for it.
    node.leaf = true;
    node.finished = true;
    node.attributes = relation.getAttributeNames();
    node.types = typesOf(relation);
    node.tuples = relation.tupleCount();
}

void Explanation::endedEmpty(Ending why, std::string_view token) {
    int index = open_.empty() ? -1 : open_.back();
    if (index >= 0) {
        Node& node = nodes_[static_cast<std::size_t>(index)];
        // Only marks the node. It stays open, and left() still has to close it.
        node.empty = true;
        node.emptyAt = token;
    }
    events_.push_back({Event::Kind::Ended, index, token, why});
}

void Explanation::left(const Relation& result, TokenList tokensLeft) {
    if (open_.empty()) {
        return;
    }
    int index = open_.back();
    Node& node = nodes_[static_cast<std::size_t>(index)];
    open_.pop_back();
    node.finished = true;
    node.attributes = result.getAttributeNames();
    node.types = typesOf(result);
    node.tuples = result.tupleCount();
    events_.push_back({Event::Kind::Left, index, {}});
    // Only the outermost expression sets the statement's result. In select ( ... ) ( a * b ) the
    // product leaves while the select is still open, so its result is kept in its node alone.
    if (open_.empty()) {
        rootTokensLeft_ = tokensLeft;
        result_ = result;
    }
}

void Explanation::conditionStarted(TokenList tokens, const Relation& relation) {
    // Reset before the early return below: when a second relation of the same name is tested,
    // conditionChose() must find no current condition, or it would overwrite the count of the
    // first.
    choosing_ = -1;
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
    Condition condition;
    condition.tokens = tokens;
    condition.node = inSelect ? open_.back() : -1;
    condition.attributes = relation.getAttributeNames();
    for (const Attribute& attribute : relation.attributeList()) {
        condition.integer.push_back(attribute.typeRef() == grammar::kInteger);
    }
    condition.types = typesOf(relation);
    condition.tuples = relation.tupleCount();
    conditions_.push_back(std::move(condition));
    choosing_ = static_cast<int>(conditions_.size()) - 1;
    // Borrowed, not copied: the relation has to stay in place until conditionChose(), which reads
    // its cells and clears the pointer.
    choosingFrom_ = &relation;
    // What an event's number refers to depends on its kind: a condition here, a refusal in
    // ValueRefused, and a node in NameTaken, Ended and Left, with -1 for none.
    events_.push_back({Event::Kind::ConditionRead, choosing_, {}});
}

void Explanation::conditionChose(std::size_t tuples) {
    if (open_.empty() && !chosen_) {
        chosen_ = tuples;
    }
    if (choosing_ < 0) {
        return;
    }
    Condition& condition = conditions_[static_cast<std::size_t>(choosing_)];
    // Set before the call below, since otherCase() reads it.
    condition.chose = tuples;
    condition.otherCase = otherCase(condition, *choosingFrom_);
    choosing_ = -1;
    choosingFrom_ = nullptr;
}

// Finds a cell that equals the condition's text but for the case of its letters, for a comparison
// that went as if no cell matched: == chose nothing, or != chose every tuple. With major ==
// "physics", no tuples chosen and a cell Physics, it returns Physics. An empty result means there
// is no such cell.
std::string Explanation::otherCase(const Condition& condition, const Relation& relation) const {
    std::string_view op = condition.tokens.at(1);
    std::string_view right = condition.tokens.at(2);
    int left = relation.attributeIndex(condition.tokens.at(0));
    const grammar::ComparisonWord* comparison = grammar::comparisonNamed(op);
    bool asIfNone =
        comparison != nullptr &&
        ((comparison->comparison == grammar::Comparison::Equal && condition.chose == 0) ||
         (comparison->comparison == grammar::Comparison::NotEqual &&
          condition.chose == condition.tuples));
    // The right side must be a quoted text that is not also the name of an attribute, because then
    // the comparison was between two attributes and there is no text to look for.
    if (!asIfNone || left < 0 || !right.starts_with('"') || relation.attributeIndex(right) >= 0) {
        return {};
    }
    std::string_view text = literalText(right);
    auto sameButCase = [text](std::string_view cell) {
        if (cell.size() != text.size()) {
            return false;
        }
        for (std::size_t i = 0; i < cell.size(); ++i) {
            auto lower = [](char c) {
                // Folds A to Z only; any other byte has to match exactly, so accented letters that
                // differ in case do not count as the same.
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            };
            if (lower(cell[i]) != lower(text[i])) {
                return false;
            }
        }
        return true;
    };
    const CellColumn& cells = relation.attributeList()[static_cast<std::size_t>(left)].column();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (sameButCase(cells[i])) {
            return std::string(cells[i]);
        }
    }
    return {};
}

void Explanation::sqlWritten(std::string_view sql) {
    if (!sql_) {
        sql_ = std::string(sql);  // the statement's own expression: the first
    }
}

void Explanation::readingStopped(Wanted wanted, std::string_view token) {
    Event event{Event::Kind::Stopped, -1, token};
    event.wanted = wanted;
    events_.push_back(event);
}

void Explanation::valueRefused(std::string_view token, const Attribute* from,
                               const Attribute& into) {
    Refusal refusal{token, {}, {}, into.nameRef(), into.typeText()};
    // Without a source attribute, the refusal's from and fromType stay empty.
    if (from != nullptr) {
        refusal.from = from->nameRef();
        refusal.fromType = from->typeText();
    }
    // Stored before its event, whose number is the refusal's index, size minus one.
    refusals_.push_back(std::move(refusal));
    events_.push_back({Event::Kind::ValueRefused, static_cast<int>(refusals_.size()) - 1, token});
}
