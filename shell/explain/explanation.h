// The observed evaluation of one statement: what the evaluators and the
// handlers reported while it ran, kept as a tree.
//
// An Explanation is the evaluation observer of one statement. The evaluators
// report every form they recognise, every operand they resolve, every list
// and condition they read and every result they return; the handlers report
// where they stopped reading and which value did not fit its column. The
// Explanation keeps these as a tree of nodes, each with the attribute names
// and the tuple count of its real result, and, in the order they happened,
// the events the notes are found from (notes.h). It judges nothing itself:
// once the statement has run, the finished Explanation is only read.
//
// Everything a relation told the observer is copied while the call lasts
// (relations are valid only then). The tokens are views into `line`, which
// must outlive the Explanation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "language/token_list.h"

class Explanation final : public EvaluationObserver {
  public:
    struct Node {
        int parent = -1;
        std::vector<int> children;
        std::string_view at;  // the token the evaluation began at
        std::optional<Form> form;
        std::string_view formToken;
        bool leaf = false;  // an operand given by name
        bool finished = false;
        bool empty = false;        // it ended as the empty relation (endedEmpty)
        std::string_view emptyAt;  // the token it ended at
        TokenList list;
        std::vector<std::string_view> newNames;
        std::vector<std::string> attributes;
        std::vector<std::string> types;  // per attribute, as CREATE TABLE writes it
        std::size_t tuples = 0;
    };
    // A condition as it was about to choose tuples, with what it needed of
    // the relation it was given.
    struct Condition {
        TokenList tokens;
        int node = -1;  // the select it belongs to; -1 for the WHERE of UPDATE or DELETE
        std::vector<std::string> attributes;
        std::vector<bool> integer;         // per attribute: an INTEGER attribute
        std::vector<std::string> types;    // per attribute, as CREATE TABLE writes it
        std::optional<std::size_t> chose;  // how many tuples it chose, when it got so far
        std::size_t tuples = 0;            // of the relation it chose from
        // When it compared an attribute with a quoted text and chose as if no
        // tuple held the text (== none, != every one): a cell of the attribute
        // that equals the text but for letter case, if there is one.
        std::string otherCase;
    };
    // A value that did not fit its column.
    struct Refusal {
        std::string_view token;  // the literal, or RELATION
        std::string from;        // the result's attribute (INSERT ... VALUES FROM RELATION)
        std::string fromType;
        std::string into;  // the target's attribute
        std::string intoType;
    };
    // What happened, in order.
    struct Event {
        enum class Kind { NameTaken, Ended, Left, ConditionRead, Stopped, ValueRefused } kind;
        // The node (Ended, Left), the condition (ConditionRead) or the
        // refusal (ValueRefused); unused otherwise.
        int index = -1;
        std::string_view token;         // NameTaken, Ended, Stopped
        Ending why = Ending::NotAForm;  // Ended
        Wanted wanted = Wanted::Set;    // Stopped
    };
    // A relation as it stood when a change statement read it.
    struct Snapshot {
        std::string name;
        std::vector<std::string> attributes;
        std::vector<bool> integer;  // per attribute: an INTEGER attribute
        std::size_t tuples = 0;
    };

    // `line`: the statement as stored in the engine's command log; `tokens`:
    // its tokens (views into `line`). The catalogue's names are read now,
    // before the statement can add to it.
    Explanation(std::string_view line, TokenList tokens, const DBEngine& engine);
    // Its index of names points into its own catalogue.
    Explanation(const Explanation&) = delete;
    Explanation& operator=(const Explanation&) = delete;

    // Records what the target of UPDATE or DELETE holds before the statement
    // runs (nothing when no relation has the name).
    void noteChangeTarget(const DBEngine& engine);

    // The statement.
    std::string_view line() const { return line_; }
    TokenList tokens() const { return tokens_; }
    // Byte offset of `token` in the line; the line's length for a token that
    // is not in it (the empty token after the last).
    std::size_t columnOf(std::string_view token) const;
    // UPDATE or DELETE, and the name of the relation it changes (the token
    // after UPDATE or DELETE FROM, or after a DELETE without FROM).
    bool isChange() const;
    std::string_view changeTargetName() const;
    // Whether the statement gets a tree (it evaluated an expression, or it
    // is an UPDATE or a DELETE).
    bool explains() const { return !nodes_.empty() || isChange(); }

    // The distinct relation names before the statement, oldest first.
    const std::vector<std::string>& catalogue() const;
    // How many relations had the name before the statement, and how many
    // tuples the oldest of them held.
    std::size_t relationsNamed(std::string_view name) const;
    std::size_t tuplesBefore(std::string_view name) const;

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Condition>& conditions() const { return conditions_; }
    const std::vector<Refusal>& refusals() const { return refusals_; }
    const std::vector<Event>& events() const { return events_; }
    // The tokens the outermost evaluation left unread, and the relation it
    // returned (what SHOW of an expression displays), once it returned.
    const std::optional<TokenList>& rootTokensLeft() const { return rootTokensLeft_; }
    const std::optional<Relation>& result() const { return result_; }

    // UPDATE and DELETE: the target before the statement, the WHERE
    // condition, and how many tuples it chose (of the first relation of the
    // name, which the explanation follows).
    const std::optional<Snapshot>& changeTarget() const { return target_; }
    const std::optional<TokenList>& where() const { return where_; }
    const std::optional<std::size_t>& chosen() const { return chosen_; }

    void entered(std::string_view token) override;
    void recognised(Form form, std::string_view token) override;
    void listRead(TokenList list) override;
    void nameTaken(std::string_view token) override;
    void operandNamed(std::string_view token, const Relation& relation) override;
    void endedEmpty(Ending why, std::string_view token) override;
    void left(const Relation& result, TokenList tokensLeft) override;
    void conditionStarted(TokenList tokens, const Relation& relation) override;
    void conditionChose(std::size_t tuples) override;
    void readingStopped(Wanted wanted, std::string_view token) override;
    void valueRefused(std::string_view token, const Attribute* from,
                      const Attribute& into) override;
    void sqlWritten(std::string_view sql) override;

    // The SQL of the course algebra's expression, once it was checked.
    const std::optional<std::string>& sql() const { return sql_; }

  private:
    int addNode(std::string_view at);
    // The cell of `condition`'s left attribute that equals its quoted text
    // but for letter case, when the condition chose as if none held it.
    std::string otherCase(const Condition& condition, const Relation& relation) const;

    std::string_view line_;
    TokenList tokens_;
    // Every relation before the statement, oldest first: its name and
    // tuple count. Taken for every line, so a copy of each name and nothing
    // more; what the notes ask of it, for few lines, is worked out when
    // first asked: the distinct names, and for a long catalogue an index of
    // the names (views into before_, which does not change).
    struct Known {
        std::string name;
        std::size_t tuples = 0;
    };
    struct Named {
        std::size_t count = 0;
        std::size_t tuples = 0;  // of the oldest
    };
    Named named(std::string_view name) const;
    std::vector<Known> before_;
    mutable std::optional<std::vector<std::string>> catalogue_;
    mutable std::optional<std::unordered_map<std::string_view, Named>> index_;
    std::vector<Node> nodes_;
    std::vector<int> open_;
    std::vector<Condition> conditions_;
    std::vector<Refusal> refusals_;
    std::vector<Event> events_;
    std::optional<TokenList> rootTokensLeft_;
    std::optional<Relation> result_;
    // The condition that has started and not yet chosen, and its relation.
    int choosing_ = -1;
    const Relation* choosingFrom_ = nullptr;

    std::optional<std::string> sql_;

    // UPDATE and DELETE.
    std::optional<Snapshot> target_;
    std::optional<TokenList> where_;
    std::optional<std::size_t> chosen_;
    bool conditionSeen_ = false;
};
