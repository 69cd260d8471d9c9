// Program entry: the engine, the sample catalogue, then the read loop. With
// arguments, no session starts (see command_line.h).
//
// The standard streams are looked at here, once, and what they say becomes
// the run's settings (engine/run_settings.h): with standard input a terminal
// a fatal error abandons its line instead of ending the run, and Ctrl-C
// abandons a statement instead of ending the program; with both streams
// terminals a person reads, and the read loop edits lines and keeps a
// recovery file.
#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "engine/db_engine.h"
#include "engine/statement_error.h"
#include "language/algebra_command.h"
#include "shell/command_line.h"
#include "shell/read_loop.h"
#include "shell/sample_catalogue.h"
#include "store/messages.h"
#include "store/output.h"
#include "store/platform.h"

namespace {

// Gives every closed standard descriptor /dev/null, so that no file the
// program opens later takes its number: a script opened as descriptor 1
// would receive the program's output. True when standard output was closed.
bool reserveStandardDescriptors() {
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            outputClosed = outputClosed || fd == STDOUT_FILENO;
            int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
    return outputClosed;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Algebra> algebra = sessionAlgebra(argc, argv);
    if (argc > 1 && !algebra) {
        return answerCommandLine(argc, argv);  // --help, --version or a usage error: no session
    }
    bool outputClosed = reserveStandardDescriptors();
    // A closed or broken standard output shows up as a failed write, which
    // ends the run quietly instead of killing the process with a signal.
    platform::ignoreBrokenPipes();
    bool typed = platform::isTerminal(STDIN_FILENO);
    RunSettings settings;
    settings.errorPolicy = typed ? ErrorPolicy::AbandonLine : ErrorPolicy::EndRun;
    settings.atTerminal = typed && platform::isTerminal(STDOUT_FILENO);
    settings.algebraChosen = algebra.has_value();

    out().setBrokenHandler([] { throw SessionEnd{1}; });
    if (outputClosed) {
        out().markBroken();  // what is printed cannot be seen: end at the first flush
    }

    DBEngine engine(settings);
    int status = 0;
    try {
        loadSampleCatalogue(engine);
        if (algebra) {
            engine.setAlgebra(*algebra);
            // A person hears of it with the welcome (terminal_session.h).
            if (engine.courseAlgebra() && !engine.settings().atTerminal) {
                announceAlgebra(engine);
            }
        }
        if (typed) {
            // Ctrl-C abandons the statement running (or the line being
            // typed) instead of ending the program.
            platform::catchInterrupts();
        }
        status = runReadLoop(engine);
    } catch (const SessionEnd& end) {
        status = end.status;
    } catch (const std::bad_alloc&) {
        // Not even the start-up catalogue could be held.
        out().line(msg::kOutOfMemory);
        status = 1;
    }
    out().setBrokenHandler(nullptr);
    out().flush();
    return status;
}
