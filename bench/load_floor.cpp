// The floor under the load: what replaying a script costs before any
// statement does its work.
//
//   dbms_load_floor SCRIPT
//
// Reads SCRIPT as OPEN reads it (engine/line_reader.h), appends each line to
// a command log (engine/command_log.h), splits the stored line into its
// tokens and echoes what the dispatcher echoes for it ("Passing the following
// arguments to dbEngine: " and the command word, or "Passing query to
// dbEngine."), all through the one buffered writer to standard output. It
// creates no relation, checks no value and prints no insertion trace: the
// time of `dbms` replaying the same script, less this program's time, is the
// work the statements themselves do (docs/bench.md explains it line by line).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "engine/command_log.h"
#include "engine/line_reader.h"
#include "language/token_list.h"
#include "store/grammar.h"
#include "store/messages.h"
#include "store/output.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 2;
    }
    int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    CommandLog log;
    LineReader reader(fd);
    Output& o = out();
    std::size_t tokens = 0;
    std::string_view line;
    while (reader.next(line) == LineReader::Status::Line) {
        std::string_view stored = log.append(line);
        TokenList list(stored);
        std::string_view first = list.front();
        for (std::string_view token : list) {
            tokens += token.size() != 0 ? 1 : 0;
        }
        if (grammar::commandNamed(first) != nullptr) {
            o.put('\n');
            o.line(msg::kPassingArguments);
            o.lineOf(msg::kCommandEcho, first);
        } else if (list.at(1) == grammar::kAssign) {
            o.line(msg::kPassingQuery);
        }
    }
    ::close(fd);
    o.flush();
    // The count keeps the walk over the tokens from being optimised away.
    return tokens == 0 ? 1 : 0;
}
