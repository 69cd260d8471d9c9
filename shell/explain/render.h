// The text of a finished explanation: the tree with the attributes and tuple
// count of every node, how the statement ended, and the notes, each under the
// statement with a caret under the token it is about.
//
// Rendering reads the explanation and its notes and changes neither.
#pragma once

#include <string_view>
#include <vector>

#include "shell/explain/explanation.h"
#include "shell/explain/notes.h"
#include "store/output.h"

// How the statement ended, as the explanation shows it.
enum class Verdict { Done, Refused, Fatal };

// Prints the explanation. `message`: what ended a refused or fatal
// statement, or the failure a statement that ran reported (which ended an
// UPDATE or a DELETE); empty for none. `colour`: terminal colours for carets
// and labels.
void renderExplanation(Output& o, const Explanation& explanation, Verdict verdict,
                       std::string_view message, const std::vector<Note>& notes, bool colour);
