// The Tab key's decision; see tab_key.h.
#include "shell/terminal/tab_key.h"

#include <algorithm>

#include "engine/command_text.h"

// A press with no candidate or just one returns before line_ and cursor_ are touched, so only an
// ambiguous Tab leaves something for the next press to be compared with. The cursor must not lie
// past the end of the line, since substr would throw.
TabAction TabKey::press(std::string_view line, std::size_t cursor, const Completion& completion) {
    const std::vector<std::string>& candidates = completion.candidates;
    TabAction action;
    if (candidates.empty()) {
        return action;
    }
    if (candidates.size() == 1) {
        const std::string& only = candidates.front();
        action.kind = TabAction::Kind::Insert;
        // For the prefix "SEL" and the candidate "SELECT" this gives "ECT"; the min keeps substr
        // from throwing when the prefix is the longer one.
        action.insertion = only.substr(std::min(completion.prefix.size(), only.size()));
        bool blankFollows = cursor < line.size() && isWhiteSpace(line[cursor]);
        if (wantsBlankAfter(only) && !blankFollows) {
            action.insertion += ' ';
        }
        return action;
    }
    std::string common = commonPrefix(candidates);
    if (common.size() > completion.prefix.size()) {
        action.insertion = common.substr(completion.prefix.size());
    } else if (line_ == line && cursor_ == cursor) {
        // Scripts below a folder are listed without the folder that the
        // word names already.
        std::size_t slash = completion.prefix.rfind('/');
        // With the prefix "lib/a" the slash is at 3 and folder is 4, so "lib/abc" is listed as
        // "abc".
        std::size_t folder = slash == std::string::npos ? 0 : slash + 1;
        std::size_t shown = std::min(candidates.size(), kListedCandidates);
        action.kind = TabAction::Kind::List;
        action.listed.reserve(shown);
        for (std::size_t i = 0; i < shown; ++i) {
            action.listed.push_back(candidates[i].substr(std::min(folder, candidates[i].size())));
        }
        action.notListed = candidates.size() - shown;
        // No real cursor equals npos, so a third Tab beeps and a fourth lists again.
        cursor_ = std::string::npos;
        return action;
    }
    // The line is remembered as it stands after the insertion, because that is what the next press
    // will be given.
    line_.assign(line.substr(0, cursor));
    line_ += action.insertion;
    line_ += line.substr(cursor);
    cursor_ = cursor + action.insertion.size();
    if (!action.insertion.empty()) {
        action.kind = TabAction::Kind::Insert;
    }
    return action;
}
