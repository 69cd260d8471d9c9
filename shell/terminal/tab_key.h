// What a press of Tab does, given the candidates completion found.
//
// One candidate is put in whole, with a blank after it when the word is done
// (wantsBlankAfter) and no blank follows the cursor already. Several put in
// what they all begin with beyond what is typed; when that is nothing, a
// first Tab beeps and a second Tab on the same line, with the cursor where
// the first left it, lists them. No candidate: a beep.
//
// The decision is pure: the line editor shows what it says (completion.h
// finds the candidates, line_editor.cpp inserts, beeps and prints). A TabKey
// remembers only the line and cursor of the Tab before, which is what makes
// a second Tab.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/completion.h"

struct TabAction {
    enum class Kind { Beep, Insert, List };
    Kind kind = Kind::Beep;
    // Insert: the text to put in at the cursor.
    std::string insertion;
    // List: the candidates as shown (a script below a folder without the
    // folder the word names already), at most kListedCandidates of them,
    // and how many more there were.
    std::vector<std::string> listed;
    std::size_t notListed = 0;
};

class TabKey {
  public:
    // A second Tab lists at most this many candidates; a catalogue of many
    // thousand names would otherwise scroll the work off the screen.
    static constexpr std::size_t kListedCandidates = 500;

    // What Tab does at byte `cursor` of `line`, for the candidates of the
    // word there (complete() on the same line and cursor).
    TabAction press(std::string_view line, std::size_t cursor, const Completion& completion);

  private:
    // The line and cursor an ambiguous Tab left: a second Tab there lists.
    std::string line_;
    std::size_t cursor_ = std::string::npos;
};
