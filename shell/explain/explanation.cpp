// The observed evaluation of one statement; see explanation.h.
#include "shell/explain/explanation.h"

#include <unordered_set>
#include <utility>

Explanation::Explanation(std::string_view line, TokenList tokens, const DBEngine& engine)
    : line_(line), tokens_(tokens) {
    std::unordered_set<std::string_view> seen;
    engine.forEachRelation([&](const Relation& relation) {
        if (seen.insert(relation.nameRef()).second) {
            catalogue_.push_back(relation.nameRef());
        }
    });
}

bool Explanation::isChange() const {
    return tokens_.front() == "UPDATE" || tokens_.front() == "DELETE";
}

void Explanation::noteChangeTarget(const DBEngine& engine) {
    std::string_view name;
    if (tokens_.front() == "UPDATE") {
        name = tokens_.at(1);
    } else if (tokens_.front() == "DELETE" && tokens_.at(1) == "FROM") {
        name = tokens_.at(2);
    }
    if (const Relation* relation = engine.findRelation(name)) {
        target_ =
            Snapshot{relation->nameRef(), relation->getAttributeNames(), relation->tupleCount()};
    }
}

std::size_t Explanation::columnOf(std::string_view token) const {
    const char* begin = line_.data();
    const char* end = begin + line_.size();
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
        nodes_[static_cast<std::size_t>(node.parent)].children.push_back(index);
    }
    nodes_.push_back(std::move(node));
    return index;
}

void Explanation::entered(std::string_view token) {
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

void Explanation::operandNamed(std::string_view token, const Relation& relation) {
    Node& node = nodes_[static_cast<std::size_t>(addNode(token))];
    node.leaf = true;
    node.finished = true;
    node.attributes = relation.getAttributeNames();
    node.tuples = relation.tupleCount();
}

void Explanation::endedEmpty(Ending why, std::string_view token) {
    int index = open_.empty() ? -1 : open_.back();
    if (index >= 0) {
        nodes_[static_cast<std::size_t>(index)].empty = true;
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
    node.tuples = result.tupleCount();
    events_.push_back({Event::Kind::Left, index, {}});
    if (open_.empty()) {
        rootTokensLeft_ = tokensLeft;
    }
}

void Explanation::conditionStarted(TokenList tokens, const Relation& relation) {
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
        condition.integer.push_back(attribute.typeRef() == "INTEGER");
    }
    conditions_.push_back(std::move(condition));
    events_.push_back({Event::Kind::ConditionRead, static_cast<int>(conditions_.size()) - 1, {}});
}

void Explanation::conditionChose(std::size_t tuples) {
    if (open_.empty() && !chosen_) {
        chosen_ = tuples;
    }
}
