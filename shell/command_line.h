// The command line of dbms.
//
// dbms takes no argument to start a session. With others it starts none:
// `--help` prints the usage on standard output and `--version` the version
// (status 0, or 1 when standard output cannot take them); anything else
// (another word, or a second argument) prints what was unexpected and the
// usage on standard error, with status 2.
//
// One option starts a session: `--algebra course` (or `--algebra=course`)
// reads its statements in the course algebra, `--algebra spec` in the
// language's own, whether they are typed or piped.
#pragma once

#include <optional>
#include <string_view>

#include "engine/run_settings.h"

// The algebra a command line asks a session to start in; nullopt when it
// is no `--algebra course|spec` (and then answerCommandLine answers it).
std::optional<Algebra> sessionAlgebra(int argc, const char* const* argv);

// For a run with arguments that start no session: answers them and returns
// the exit status.
int answerCommandLine(int argc, const char* const* argv);
