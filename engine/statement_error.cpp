// Statement-ending errors; see statement_error.h.
#include "engine/statement_error.h"

#include "store/output.h"

void failFatal(std::string_view message) {
    out().line(message);
    failFatalPrinted();
}

void failFatalPrinted() {
    throw StatementAbandoned{true};
}

void refuse(std::string_view message) {
    out().line(message);
    refusePrinted();
}

void refusePrinted() {
    throw StatementAbandoned{false};
}
