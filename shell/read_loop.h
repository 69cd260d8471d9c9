// The read loop: prompt, read a line, run it through the line runner
// (`runLine`, line_runner.h), until end of input.
//
// Output is flushed before the loop waits for input, so the prompt is on the
// screen (or in the pipe) before the program blocks. Returns the exit status:
// 0 at end of input, 1 when standard input could not be read (said on
// standard error); EXIT and fatal errors outside a terminal arrive as
// SessionEnd and end the loop with their status. `runStatus` (line_runner.h)
// has the last word, for runs whose SAVE or OPEN failed.
//
// When standard input and output are both terminals (and line editing was
// built in), the line editor reads the lines instead: it shows the prompt,
// keeps the history and completes words (see terminal/line_editor.h), and
// Ctrl-D at an empty line ends the input. Ctrl-C at the prompt drops the line
// being typed; during a statement it abandons the statement and the loop
// prompts again.
//
// With both streams terminals (line editing built in or not), the session
// also keeps a recovery file (see terminal/recovery_file.h): every line that completes
// and that SAVE would keep is appended to it, it reaches the disk before each
// prompt, and it is removed at a clean end (EXIT, Ctrl-D, the end of input
// from a terminal still there). A recovery file of an ended session is named
// in one line before the first prompt. Piped runs do none of this.
#pragma once

#include "engine/db_engine.h"

int runReadLoop(DBEngine& engine);
