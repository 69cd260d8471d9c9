// Where the guide, the catalogue of messages and the example databases are
// for the program that runs: beside an installed program, the installed
// folders, found from the program's own path so that they are right under
// whatever prefix it was installed (or below whatever folder an install was
// staged in); else the folders of the source tree it was built from.
//
// `dbms --help` names them, and so does `.help` at a terminal.
#pragma once

#include <string>

struct InstalledPlaces {
    std::string docs;      // guide.md and messages.md
    std::string examples;  // the example databases
};

InstalledPlaces installedPlaces();
