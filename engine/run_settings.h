// How one run treats its lines: the settings a run is given at its start,
// and that the engine carries to every part that acts on a line. Only the
// display choices of a terminal session and the algebra change later.
//
// `main` works them out from its standard streams; a companion program, the
// web page or a test builds an engine with its own. Nothing else holds them,
// so two engines in one process never share a policy or a listener.
#pragma once

#include <cstddef>
#include <string_view>

// What a fatal error does: end the run with status 1 (a script or a pipe
// drives the program), or abandon just its line (a person types).
enum class ErrorPolicy { EndRun, AbandonLine };

// Told of every line the runner is given, typed or replayed.
class LineListener {
  public:
    // Once the line is in the command log, before it is dispatched.
    // Returning false leaves it logged but not dispatched, as if it had done
    // nothing (a quiet replay passes over the lines it must not run).
    virtual bool starting(std::string_view /*line*/) { return true; }
    // Once the line has run and stays in the command log (not for a line
    // abandoned, interrupted, out of memory or ending the run).
    virtual void completed(std::string_view /*line*/) {}
    // The command log was emptied for a new session (DBEngine::startAfresh).
    virtual void logEmptied() {}

  protected:
    LineListener() = default;
    ~LineListener() = default;
    LineListener(const LineListener&) = default;
    LineListener& operator=(const LineListener&) = default;
};

// What a person types the lines into: a terminal, or the web page's
// console. The shell's own commands tell of the keys and of where the
// settings are kept as they are there.
enum class FrontEnd { Terminal, WebPage };

// How SHOW lays out a relation: the language's own columns (a block per
// attribute), or, at a terminal that asked for it, a grid of one tuple a line
// (store/grid_display.h).
enum class ShowLayout { Columns, Grid };

// Which algebra a query is read in: the language's own (one operator per
// expression, relations as bags), or the course algebra of
// store/grammar.h's grammar::course (relations as sets, operators nested
// freely, joins, intersection and division). Chosen for the whole run
// (`--algebra`), and changed by `.algebra` at a terminal or by a script that
// begins with `.algebra course ;` (DBEngine::setAlgebra).
enum class Algebra { Own, Course };

struct RunSettings {
    ErrorPolicy errorPolicy = ErrorPolicy::EndRun;
    // nullptr: nobody is told.
    LineListener* listener = nullptr;
    // Standard input and standard output are both terminals: a person reads
    // what is printed (line editing, the recovery file, the shell's notes).
    bool atTerminal = false;
    FrontEnd frontEnd = FrontEnd::Terminal;
    // At a terminal only, and changed by the shell while the run goes on
    // (its dot commands): SHOW's layout, the window's width in characters
    // that a grid is cut to (0: not cut), and whether the insertion traces
    // are printed (Relation::printTrace).
    ShowLayout showLayout = ShowLayout::Columns;
    std::size_t windowWidth = 0;
    bool traces = true;
    // Set through DBEngine::setAlgebra, which makes the catalogue's
    // relations sets when the course algebra comes into force.
    Algebra algebra = Algebra::Own;
    // The command line chose the algebra: a terminal's settings file does not.
    bool algebraChosen = false;
};
