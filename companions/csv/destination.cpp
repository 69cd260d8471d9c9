// Result target; see destination.h.
#include "companions/csv/destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "companions/csv/messages.h"
#include "store/messages.h"
#include "store/output.h"

// Picks one of three targets in the constructor: standard output, a device or FIFO written in
// place, or a pending file that replaces the target on commit. The write method sends bytes to
// whichever was opened, and finish reports how it went. A refusal leaves its text in problem_, so
// callers need to look there before they write, and nothing counts as delivered until finish
// returns true.
Destination::Destination(const std::string& path, const std::vector<std::string>& reads)
    : path_(path) {
    if (path_.empty()) {
        // A closed pipe or a full disk behind standard output is a failure
        // reported here, in this program's words, not a signal that ends the
        // process unreported.
        out().reportFailures(false);
        return;
    }
    struct stat target {};
    if (::stat(path_.c_str(), &target) == 0) {
        for (const std::string& read : reads) {
            struct stat other {};
            // Device and inode numbers are compared rather than paths, so an input reached through
            // a link or another spelling of its path is still recognized.
            if (::stat(read.c_str(), &other) == 0 && other.st_dev == target.st_dev &&
                other.st_ino == target.st_ino) {
                problem_ = msg::fill(msg::kCsvOutputIsInput, path_);
                return;
            }
        }
        if (S_ISDIR(target.st_mode)) {
            failed(EISDIR);
            return;
        }
        if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) {
            // A FIFO waits here for its reader, as any writer's would.
            inPlace_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (inPlace_ < 0) {
                failed(errno);
            }
            return;
        }
        if (!S_ISREG(target.st_mode)) {
            problem_ = msg::fill(msg::kCsvCannotWrite, path_, msg::kCsvNotWritable);
            return;
        }
    }
    // Reached for an existing regular file and also when stat failed, as it does for a file not
    // there yet.
    file_ = std::make_unique<scriptfile::PendingFile>(path_);
    if (!file_->good()) {
        failed(file_->error());
    }
}

Destination::~Destination() {
    if (inPlace_ >= 0) {
        ::close(inPlace_);
    }
}

void Destination::failed(int error) {
    problem_ = msg::fill(msg::kCsvCannotWrite,
                         path_.empty() ? std::string_view(msg::kCsvStandardOutput) : path_,
                         std::strerror(error == 0 ? EIO : error));
}

void Destination::write(std::string_view bytes) {
    if (file_) {
        file_->write(bytes);
    } else if (inPlace_ >= 0) {
        // The first error is kept and later writes are skipped, so finish reports the original
        // cause.
        if (inPlaceError_ == 0 && !scriptfile::writeAll(inPlace_, bytes)) {
            inPlaceError_ = errno == 0 ? EIO : errno;
        }
    } else if (problem_.empty()) {
        // A refused target must not divert its bytes to standard output.
        out().write(bytes);
    }
}

bool Destination::finish() {
    if (!problem_.empty()) {
        return false;
    }
    if (file_) {
        if (!file_->commit()) {
            failed(file_->error());
            return false;
        }
        return true;
    }
    if (inPlace_ >= 0) {
        if (inPlaceError_ != 0) {
            failed(inPlaceError_);
            return false;
        }
        return true;
    }
    out().flush();
    int error = out().failure();
    if (error != 0 && error != EPIPE) {
        failed(error);
    }
    return error == 0;
}
