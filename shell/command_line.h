// The command line of dbms.
//
// dbms takes no argument to start a session. With arguments it starts none:
// `--help` prints the usage on standard output and `--version` the version
// (status 0, or 1 when standard output cannot take them); anything else
// (another word, or a second argument) prints what was unexpected and the
// usage on standard error, with status 2.
#pragma once

// For a run with at least one argument: answers it and returns the exit status.
int answerCommandLine(int argc, const char* const* argv);
