// Read loop; see read_loop.h.
#include "shell/read_loop.h"

#include <unistd.h>

#include "engine/line_reader.h"
#include "engine/statement_error.h"
#include "shell/dispatcher.h"
#include "store/messages.h"
#include "store/output.h"

int runReadLoop(DBEngine& engine) {
    Output& o = out();
    LineReader input(STDIN_FILENO);
    std::string_view line;
    try {
        for (;;) {
            o.write(msg::kPrompt);
            if (!input.hasBufferedLine()) {
                o.flush();
            }
            LineReader::Status status = input.next(line);
            while (status == LineReader::Status::Interrupted) {
                status = input.next(line);
            }
            if (status != LineReader::Status::Line) {
                return 0;
            }
            try {
                parse(line, engine);
            } catch (const StatementInterrupted&) {
                o.put('\n');
            }
        }
    } catch (const SessionEnd& end) {
        return end.status;
    }
}
