// How much room is left on the stack of the running thread.
//
// Nested parentheses and scripts that open scripts are evaluated by
// recursion, so how deep they may go depends on the stack the process was
// given (`ulimit -s`), not only on a fixed bound. The evaluators ask before
// each deeper level and refuse it, with their own message, while enough room
// is left to print that message and unwind. A browser runs the page's engine
// on a stack of its own as well, which is asked too (store/platform.h).
#pragma once

// True when less than a safe reserve of stack is left below the caller.
bool stackNearlyFull();
