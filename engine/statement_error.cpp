// Statement-ending errors; see statement_error.h.
#include "engine/statement_error.h"

#include "store/output.h"

// The printing forms write the line first, then hand the same text to the Printed forms, which
// only throw; the flag alone separates fatal from refused.
void failFatal(std::string_view message) {
    out().line(message);
    failFatalPrinted(std::string(message));
}

void failFatalPrinted(std::string message) {
    throw StatementAbandoned{true, std::move(message)};
}

void refuse(std::string_view message) {
    out().line(message);
    refusePrinted(std::string(message));
}

void refusePrinted(std::string message) {
    throw StatementAbandoned{false, std::move(message)};
}
