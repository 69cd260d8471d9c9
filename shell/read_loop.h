// The read loop: prompt, read a line, hand it to `parse`, until end of input.
//
// Output is flushed before the loop waits for input, so the prompt is on the
// screen (or in the pipe) before the program blocks. Returns the exit status
// (0 at end of input); EXIT and fatal errors outside a terminal arrive as
// SessionEnd and end the loop with their status.
#pragma once

#include "engine/db_engine.h"

int runReadLoop(DBEngine& engine);
