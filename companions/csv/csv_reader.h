// Reads the records of a CSV file through libcsv, as RFC 4180 describes them:
// fields separated by the delimiter, quoted fields that hold delimiters,
// doubled quotes and line breaks, records ended by CRLF or LF (the last one
// perhaps by the end of the file alone). A UTF-8 byte-order mark at the start
// of the file is dropped, blanks around unquoted fields are kept, and an
// empty line holds no record.
//
// The file is read in large blocks and handed on one record at a time, so the
// memory used is that of the longest record, not of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CsvReader {
  public:
    // CopyFailed: the copy to `copyTo` could not be written (a full disk).
    enum class Result { Done, Stopped, Malformed, ReadError, CopyFailed };
    // Called once per record; the views stay valid during the call. Returning
    // false stops the reading (Result::Stopped).
    using RecordHandler = std::function<bool(const std::vector<std::string_view>& fields)>;

    explicit CsvReader(char delimiter) : delimiter_(delimiter) {}

    // Reads every record of `fd` from its current offset to its end. With
    // `copyTo` >= 0, every byte read is also written there (a spool for a
    // file that cannot be read twice); a failed copy counts as a read error.
    Result read(int fd, const RecordHandler& handler, int copyTo = -1);

    // Records handed on so far, counted from 1 in the file's order.
    std::size_t records() const { return records_; }
    // The line of the file (counted from 1, by line feeds) on which the last
    // record handed on begins; a record may span lines (a quoted line break)
    // and lines may hold no record (empty ones), so it is not `records()`.
    std::size_t recordLine() const { return recordLine_; }
    // The line being read: where a malformed record was found.
    std::size_t line() const { return line_; }
    // Bytes of the file read so far (progress reports).
    std::uint64_t bytesRead() const { return bytesRead_; }
    // What went wrong, for Malformed (libcsv's words) and ReadError (the system's).
    const std::string& error() const { return error_; }

  private:
    static void onField(void* data, std::size_t size, void* self);
    static void onRecord(int terminator, void* self);

    char delimiter_;
    const RecordHandler* handler_ = nullptr;
    std::string bytes_;              // the fields of the record being read, end to end
    std::vector<std::size_t> ends_;  // where each of its fields ends in bytes_
    std::vector<std::string_view> fields_;
    std::size_t records_ = 0;
    std::size_t line_ = 1;
    std::size_t firstFieldLine_ = 1;
    std::size_t recordLine_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool stopped_ = false;
    std::string error_;
};
