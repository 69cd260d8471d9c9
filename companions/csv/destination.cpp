// Result target; see destination.h.
#include "companions/csv/destination.h"

#include "store/output.h"

namespace {

bool standardOutputFailed = false;

}  // namespace

Destination::Destination(const std::string& path) : path_(path) {
    if (!path_.empty()) {
        file_ = std::make_unique<scriptfile::PendingFile>(path_);
    } else {
        // A closed pipe or a full disk behind standard output is a failure,
        // not a signal that ends the process unreported.
        out().setBrokenHandler([] { standardOutputFailed = true; });
    }
}

void Destination::write(std::string_view bytes) {
    if (file_) {
        file_->write(bytes);
    } else {
        out().write(bytes);
    }
}

void Destination::put(char c) {
    if (file_) {
        file_->put(c);
    } else {
        out().put(c);
    }
}

bool Destination::finish() {
    if (file_) {
        return file_->commit();
    }
    out().flush();
    return !standardOutputFailed;
}
