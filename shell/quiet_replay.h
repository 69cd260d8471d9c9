// Running lines for a program beside the shell, which prints results of its
// own instead of the shell's transcript.
//
// `QuietOutput` drops everything printed while it lives (what the engine
// and the handlers print; the outcome of each line says how it ended).
// `replayQuietly` replays a script as a typed "OPEN name ;" would, through
// the line runner, quietly and without running its SAVE lines: a companion
// program writes no file but its own. `copyCatalogue` gives a second engine
// the relations of a session (the shell's .explain and .export).
#pragma once

#include <string>
#include <string_view>

#include "engine/db_engine.h"
#include "shell/line_runner.h"

class QuietOutput {
  public:
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
};

// Replays `name`.txt into `engine`. The outcome is the OPEN line's: how the
// replay ended, with the script line where it stopped, and the first failure
// it reported (a nested OPEN that could not read its script, say).
LineOutcome replayQuietly(std::string_view name, DBEngine& engine);

// Gives `into` a copy of every relation of `from`, in order (cheap: cells
// are shared until one side changes them), so that statements can run on
// the session's relations without changing them.
void copyCatalogue(const DBEngine& from, DBEngine& into);

// "nest.txt, line 3", or empty for no place.
std::string placeText(const ScriptPlace& place);

// A script a program names on its command line, taken as OPEN takes it:
// NAME for NAME.txt (NAME.txt itself is accepted too, and `name` is then cut
// to NAME). Blank: the name holds white space, so OPEN could not name it
// (it would read the file its first word names); Unreadable: NAME.txt is
// no file that can be read.
enum class ScriptName { Usable, Blank, Unreadable };
ScriptName nameScript(std::string& name);
