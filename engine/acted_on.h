// What a statement acted on, as the handler that ran it says: the relation
// it named or made, the relation SHOW displayed, the script SAVE wrote or
// OPEN replayed and how far the replay went.
//
// The line runner hands it back on the line's outcome (LineOutcome::acted),
// so that what comes after a line (the notes at a terminal, the web page,
// the recovery file) reads it instead of working it out again from the
// line's tokens. Only the line the runner was given fills it in, not the
// lines an OPEN of it replays; but every SAVE among those adds the script it
// wrote to `written`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ActedOn {
    enum class Statement { None, Query, Create, Insert, Update, Delete, Close, Show, Save, Open };
    Statement statement = Statement::None;
    // The relation a query stores, CREATE makes, INSERT, UPDATE, DELETE or
    // CLOSE names, or SHOW displays by its name (empty for SHOW of an
    // expression). Like `scriptName`, a token of the statement: a view into
    // the command log's copy of the line, valid for the rest of the run.
    std::string_view relation;
    // SAVE and OPEN: the script's name as the statement gives it.
    std::string_view scriptName;
    // OPEN: the file it opened, as a path without links (empty when it
    // could not be opened); how many of its lines it handed on, and whether
    // it read the file to its end.
    std::string scriptPath;
    std::size_t linesReplayed = 0;
    bool replayedToEnd = false;
    // Every script a SAVE wrote while the line ran (with ".txt"), in order.
    std::vector<std::string> written;
};
