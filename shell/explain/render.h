// The text of a finished explanation: the tree with the attributes and tuple
// count of every node, how the statement ended, and the notes: the statement
// once, then each note as a caret under the token it is about and its text.
//
// Rendering reads the explanation and its notes and changes neither.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/explain/explanation.h"
#include "shell/explain/notes.h"
#include "shell/line_runner.h"
#include "store/output.h"

// How the statement ended, as the explanation shows it.
enum class Verdict { Done, Refused, Fatal };

// The verdict on a line that ran through the line runner; `message` gets
// what is shown with it (the message that ended the line, after its script
// line when a replayed line ended it, or the failure it reported and went
// past).
Verdict verdictOf(const LineOutcome& outcome, std::string& message);

// Prints the explanation. `message`: what ended a refused or fatal
// statement, or the failure a statement that ran reported (which ended an
// UPDATE or a DELETE); empty for none. `colour`: terminal colours for carets
// and labels.
void renderExplanation(Output& o, const Explanation& explanation, Verdict verdict,
                       std::string_view message, const std::vector<Note>& notes, bool colour);

// Prints the notes alone, under `line` (nothing when there are none): what
// the shell adds after a statement at a terminal.
void renderNotes(Output& o, std::string_view line, const std::vector<Note>& notes, bool colour);
