// The explanation of one statement, gathered while the statement runs.
//
// An Explainer is the evaluation observer of one statement: the evaluators
// report every form they recognise, every operand they resolve and every
// result they return, and the Explainer keeps these as a tree, each node with
// the attribute names and the tuple count of its real result. From the tree,
// the statement's tokens and the catalogue it derives the notes: tokens left
// unread, names that name nothing (with the closest names there are), forms
// that ended empty and why, conditions and lists that do not do what they
// seem to. `render` prints the tree and the notes, each note under the
// statement with a caret under the token it is about.
//
// The Explainer reads the statement's tokens as views into `line`; both must
// stay valid until `render` has run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "language/evaluation_observer.h"
#include "language/token_list.h"
#include "store/output.h"

class Explainer : public EvaluationObserver {
  public:
    // How the statement ended.
    enum class Outcome { Done, Refused, Fatal };

    // `line`: the statement as stored in the engine's command log; `tokens`:
    // its tokens (views into `line`). The catalogue's names are read now,
    // before the statement can add to it.
    Explainer(std::string_view line, TokenList tokens, const DBEngine& engine);

    // Records what the target of UPDATE or DELETE holds before the statement
    // runs (nothing when no relation has the name).
    void noteChangeTarget(const DBEngine& engine);

    // Whether the statement is one that gets a tree (it evaluated an
    // expression, or it is an UPDATE or a DELETE).
    bool explains() const;

    // Prints the tree and the notes. `message`: what ended a refused or
    // fatal statement, or the failure a statement that ran reported (which
    // ended an UPDATE or a DELETE); empty for none. `colour`: terminal
    // colours for carets and labels.
    void render(Output& o, Outcome outcome, std::string_view message, bool colour);
    // Prints just the notes, as `render` ends with them; after `render`.
    void renderNotes(Output& o, bool colour) const;

    // After `render`: how many notes it printed.
    std::size_t noteCount() const { return notes_.size(); }

    void entered(std::string_view token) override;
    void recognised(Form form, std::string_view token) override;
    void listRead(TokenList list) override;
    void nameTaken(std::string_view token) override;
    void operandNamed(std::string_view token, const Relation& relation) override;
    void endedEmpty(Ending why, std::string_view token) override;
    void left(const Relation& result, TokenList tokensLeft) override;
    void conditionStarted(TokenList tokens, const Relation& relation) override;
    void conditionChose(std::size_t tuples) override;

  private:
    struct Node {
        int parent = -1;
        std::vector<int> children;
        std::string_view at;  // the token the evaluation began at
        std::optional<Form> form;
        std::string_view formToken;
        bool leaf = false;  // an operand given by name
        bool finished = false;
        bool empty = false;
        TokenList list;
        std::vector<std::string_view> newNames;
        std::vector<std::string> attributes;
        std::size_t tuples = 0;
    };
    struct Note {
        std::size_t column;  // byte offset in the line
        std::string text;
    };
    // A relation as it stood when a change statement read it.
    struct Snapshot {
        std::string name;
        std::vector<std::string> attributes;
        std::size_t tuples = 0;
    };

    int addNode(std::string_view at);
    void addNote(std::string_view token, std::string text);
    std::size_t columnOf(std::string_view token) const;
    bool isChange() const;

    void checkLexical();
    void checkTokensLeft();
    void checkCompatible(const Node& node);
    void checkProjectList(const Node& node);
    void checkRenameCount();
    void explainEnding(Ending why, std::string_view token);
    // A note on `token` where a relation name was wanted: `missing` when
    // the expression ended there, the name and `noRelation` for a name of no
    // relation, the token and `other` for anything else.
    void noteWanted(std::string_view token, std::string_view missing, std::string_view noRelation,
                    std::string_view other);
    std::string withClosest(std::string text, std::string_view name,
                            const std::vector<std::string>& candidates) const;

    void renderNode(Output& o, int index, int depth) const;
    void renderNote(Output& o, const Note& note, bool colour) const;

    std::string_view line_;
    TokenList tokens_;
    std::vector<std::string> catalogue_;
    std::vector<Node> nodes_;
    std::vector<int> open_;
    std::optional<TokenList> rootTokensLeft_;
    std::vector<Note> notes_;

    // UPDATE and DELETE.
    std::optional<Snapshot> target_;
    std::optional<TokenList> where_;
    std::optional<std::size_t> chosen_;
    bool conditionSeen_ = false;
};
