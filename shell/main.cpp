// Program entry: the engine, the sample catalogue, then the read loop.
//
// Whether standard input is a terminal decides, once, how errors that the
// language calls fatal are handled (see dispatcher.h).
#include <unistd.h>

#include <csignal>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "shell/read_loop.h"
#include "shell/sample_catalogue.h"
#include "store/output.h"

int main() {
    // A closed or broken standard output shows up as a failed write, which
    // ends the run quietly instead of killing the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    setErrorPolicy(::isatty(STDIN_FILENO) ? ErrorPolicy::AbandonLine : ErrorPolicy::EndRun);

    out().setBrokenHandler([] { throw SessionEnd{1}; });

    DBEngine engine;
    int status = 0;
    try {
        loadSampleCatalogue(engine);
        status = runReadLoop(engine);
    } catch (const SessionEnd& end) {
        status = end.status;
    }
    out().setBrokenHandler(nullptr);
    out().flush();
    return status;
}
