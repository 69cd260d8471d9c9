// CSV records through libcsv; see csv_reader.h.
#include "companions/csv/csv_reader.h"

#include <csv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/byte_order_mark.h"
#include "engine/script_file.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Blanks around unquoted fields are part of the value.
int noSpace(unsigned char /*c*/) {
    return 0;
}

// Owns a libcsv parser for one reading.
class Parser {
  public:
    Parser(unsigned char delimiter) {
        ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0;
        if (ok_) {
            csv_set_delim(&parser_, delimiter);
            csv_set_space_func(&parser_, noSpace);
        }
    }
    ~Parser() {
        if (ok_) {
            csv_free(&parser_);
        }
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    bool ok() const { return ok_; }
    csv_parser* get() { return &parser_; }

  private:
    csv_parser parser_{};
    bool ok_ = false;
};

}  // namespace

void CsvReader::onField(void* data, std::size_t size, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    if (reader->ends_.empty()) {
        // The field ends on the line being fed; it began as many lines up
        // as it holds line feeds.
        std::string_view field(static_cast<const char*>(data), size);
        auto feeds = static_cast<std::size_t>(std::count(field.begin(), field.end(), '\n'));
        reader->firstFieldLine_ = reader->line_ > feeds ? reader->line_ - feeds : 1;
    }
    if (size > 0) {
        reader->bytes_.append(static_cast<const char*>(data), size);
    }
    reader->ends_.push_back(reader->bytes_.size());
}

void CsvReader::onRecord(int /*terminator*/, void* self) {
    auto* reader = static_cast<CsvReader*>(self);
    if (reader->stopped_) {
        return;
    }
    reader->fields_.clear();
    std::size_t begin = 0;
    for (std::size_t end : reader->ends_) {
        reader->fields_.emplace_back(reader->bytes_.data() + begin, end - begin);
        begin = end;
    }
    ++reader->records_;
    reader->recordLine_ = reader->firstFieldLine_;
    if (!(*reader->handler_)(reader->fields_)) {
        reader->stopped_ = true;
    }
    reader->bytes_.clear();
    reader->ends_.clear();
}

CsvReader::Result CsvReader::read(int fd, const RecordHandler& handler, int copyTo) {
    handler_ = &handler;
    records_ = 0;
    line_ = 1;
    firstFieldLine_ = 1;
    recordLine_ = 0;
    bytesRead_ = 0;
    stopped_ = false;
    bytes_.clear();
    ends_.clear();
    error_.clear();
    Parser parser(static_cast<unsigned char>(delimiter_));
    if (!parser.ok()) {
        error_ = std::strerror(ENOMEM);
        return Result::ReadError;
    }
    std::string block(kBlock, '\0');
    bool first = true;
    std::size_t held = 0;  // bytes at the start of block not yet parsed (a possible mark)
    for (;;) {
        ssize_t n = ::read(fd, block.data() + held, kBlock - held);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error_ = std::strerror(errno);
            return Result::ReadError;
        }
        auto got = static_cast<std::size_t>(n);
        if (copyTo >= 0 &&
            !scriptfile::writeAll(copyTo, std::string_view(block.data() + held, got))) {
            error_ = std::strerror(errno == 0 ? EIO : errno);
            return Result::CopyFailed;
        }
        bytesRead_ += got;
        std::size_t size = held + got;
        std::string_view text(block.data(), size);
        if (first) {
            // The mark may arrive split over reads from a pipe: hold a
            // prefix of it until it is whole or proven absent.
            if (n > 0 && size < kByteOrderMark.size() && kByteOrderMark.starts_with(text)) {
                held = size;
                continue;
            }
            first = false;
            held = 0;
            if (text.starts_with(kByteOrderMark)) {
                text.remove_prefix(kByteOrderMark.size());
            }
        }
        // Fed a line at a time, so that each record knows its line.
        while (!text.empty()) {
            std::size_t feed = text.find('\n');
            std::size_t piece = feed == std::string_view::npos ? text.size() : feed + 1;
            if (csv_parse(parser.get(), text.data(), piece, onField, onRecord, this) != piece) {
                error_ = csv_strerror(csv_error(parser.get()));
                return Result::Malformed;
            }
            if (stopped_) {
                return Result::Stopped;
            }
            text.remove_prefix(piece);
            if (feed != std::string_view::npos) {
                ++line_;
            }
        }
        if (stopped_) {
            return Result::Stopped;
        }
        if (n == 0) {
            break;
        }
    }
    if (csv_fini(parser.get(), onField, onRecord, this) != 0) {
        error_ = csv_strerror(csv_error(parser.get()));
        return Result::Malformed;
    }
    return stopped_ ? Result::Stopped : Result::Done;
}
