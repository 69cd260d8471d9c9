// CSV to command script; see csv_import.h.
#include "companions/csv/csv_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "companions/csv/csv_reader.h"
#include "companions/csv/destination.h"
#include "companions/csv/progress.h"
#include "companions/csv/report.h"
#include "companions/csv/statement_text.h"
#include "store/messages.h"

namespace {

struct Column {
    ColumnSpec spec;
    bool allIntegers = true;
    std::size_t longest = 0;
    bool seen = false;  // the column holds at least one value
};

std::string rowPlace(std::size_t row) {
    return std::string(msg::kCsvRow) + std::to_string(row);
}

std::string cellPlace(std::size_t row, std::string_view column) {
    std::string place = rowPlace(row);
    place += msg::kCsvColumn;
    place += '"';
    place += column;
    place += '"';
    return place;
}

// The relation name a file gives by default: its base name without the
// last extension.
std::string baseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// A file descriptor closed when it goes.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ > STDERR_FILENO) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A temporary file that is gone from the folder as soon as it is made.
int anonymousSpool() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/dbms-csv-spool.XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

class Importer {
  public:
    explicit Importer(const ImportOptions& options)
        : options_(options),
          where_(options.file == "-" ? std::string(msg::kCsvStandardInput) : options.file),
          reader_(options.delimiter) {}

    int run();

  private:
    bool fail(std::string_view place, std::string_view text) {
        std::string message(place);
        message += ": ";
        message += text;
        report(where_, message);
        return false;
    }
    bool takeNames(const std::vector<std::string_view>& names, std::string_view place);
    bool survey(const std::vector<std::string_view>& fields);
    bool write(const std::vector<std::string_view>& fields);

    const ImportOptions& options_;
    std::string where_;
    std::vector<Column> columns_;
    std::vector<ColumnSpec> specs_;
    bool haveHeader_ = false;
    bool failed_ = false;
    std::string table_;
    std::string line_;
    CsvReader reader_;
    Destination* destination_ = nullptr;
    Progress* progress_ = nullptr;
};

bool Importer::takeNames(const std::vector<std::string_view>& names, std::string_view place) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string columnPlace(place);
        columnPlace += msg::kCsvColumn;
        columnPlace += std::to_string(i + 1) + " \"";
        columnPlace += names[i];
        columnPlace += '"';
        if (std::optional<std::string_view> problem = nameProblem(names[i])) {
            return fail(columnPlace, *problem);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (names[j] == names[i]) {
                return fail(columnPlace, msg::kCsvNameTwice);
            }
        }
        Column column;
        column.spec.name = std::string(names[i]);
        columns_.push_back(std::move(column));
    }
    haveHeader_ = true;
    for (const std::string& key : options_.keys) {
        if (std::none_of(columns_.begin(), columns_.end(),
                         [&](const Column& c) { return c.spec.name == key; })) {
            std::string text(msg::kCsvNoKey);
            text += key;
            report(where_, text);
            return false;
        }
    }
    return true;
}

// First pass: names, field counts, values the language cannot hold, types.
bool Importer::survey(const std::vector<std::string_view>& fields) {
    std::size_t row = reader_.records();
    progress_->update(row, reader_.bytesRead());
    if (!haveHeader_) {
        return takeNames(fields, rowPlace(row));
    }
    if (fields.size() != columns_.size()) {
        std::string text = std::to_string(fields.size());
        text += msg::kCsvFieldsMiddle;
        text += std::to_string(columns_.size());
        return fail(rowPlace(row), text);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view value = fields[i];
        Column& column = columns_[i];
        if (std::optional<std::string_view> problem = valueProblem(value)) {
            return fail(cellPlace(row, column.spec.name), *problem);
        }
        column.seen = true;
        column.longest = std::max(column.longest, value.size());
        if (column.allIntegers && !isInteger32(value)) {
            column.allIntegers = false;
        }
    }
    return true;
}

// Second pass: one INSERT INTO line per data row.
bool Importer::write(const std::vector<std::string_view>& fields) {
    std::size_t row = reader_.records();
    progress_->update(row, reader_.bytesRead());
    if (row == 1 && !options_.namesGiven) {
        return true;  // the header
    }
    // The file is read again; should it have changed in between, the types
    // found first may no longer fit, and a wrong script is worse than none.
    bool same = fields.size() == specs_.size();
    for (std::size_t i = 0; same && i < fields.size(); ++i) {
        same = !valueProblem(fields[i]) && (!specs_[i].integer || isInteger32(fields[i]));
    }
    if (!same) {
        failed_ = true;
        return fail(rowPlace(row), msg::kCsvChanged);
    }
    line_.clear();
    appendInsertLine(line_, table_, specs_, fields);
    line_ += '\n';
    destination_->write(line_);
    return true;
}

int Importer::run() {
    table_ = options_.table.empty() ? baseName(options_.file) : options_.table;
    if (options_.table.empty() && options_.file == "-") {
        table_.clear();
    }
    if (nameProblem(table_)) {
        std::string text = "\"" + table_ + "\" ";
        text += msg::kCsvBadTable;
        report(where_, text);
        return 1;
    }
    if (table_ == "Food" || table_ == "MoarFood") {
        report(where_, std::string(msg::kCsvSampleName) + table_);
    }
    if (options_.namesGiven) {
        std::vector<std::string_view> names(options_.names.begin(), options_.names.end());
        if (!takeNames(names, "--names")) {
            return 1;
        }
    }

    int fd =
        options_.file == "-" ? STDIN_FILENO : ::open(options_.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        std::string text(msg::kCsvCannotRead);
        text += fd < 0 ? std::strerror(errno) : std::strerror(EISDIR);
        report(where_, text);
        if (fd > STDERR_FILENO) {
            ::close(fd);
        }
        return 1;
    }
    FileHandle input(fd);
    // A file that cannot be read again from its start is spooled.
    bool rereadable = S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
    int spoolFd = rereadable ? -1 : anonymousSpool();
    FileHandle spool(spoolFd);
    if (!rereadable && spoolFd < 0) {
        std::string text(msg::kCsvCannotSpool);
        text += std::strerror(errno);
        report(where_, text);
        return 1;
    }
    std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;

    CsvReader::Result result;
    {
        Progress progress(msg::kCsvReading, size);
        progress_ = &progress;
        result = reader_.read(
            fd, [this](const auto& fields) { return survey(fields); }, spoolFd);
    }
    if (result == CsvReader::Result::Stopped) {
        return 1;
    }
    if (result != CsvReader::Result::Done) {
        std::string text(result == CsvReader::Result::Malformed ? msg::kCsvMalformed
                                                                : msg::kCsvCannotRead);
        text += reader_.error();
        fail(rowPlace(reader_.records() + 1), text);
        return 1;
    }
    if (!haveHeader_) {
        report(where_, msg::kCsvNoHeader);
        return 1;
    }
    for (Column& column : columns_) {
        column.spec.integer = column.seen && column.allIntegers;
        column.spec.length = std::max<std::size_t>(column.longest, 1);
        specs_.push_back(column.spec);
    }

    int again = rereadable ? fd : spoolFd;
    if (::lseek(again, 0, SEEK_SET) != 0) {
        std::string text(msg::kCsvCannotRead);
        text += std::strerror(errno);
        report(where_, text);
        return 1;
    }
    Destination destination(options_.output);
    destination_ = &destination;
    destination.write(createTableLine(table_, specs_, options_.keys));
    destination.put('\n');
    {
        Progress progress(msg::kCsvWriting, size);
        progress_ = &progress;
        result = reader_.read(again, [this](const auto& fields) { return write(fields); });
    }
    if (result != CsvReader::Result::Done || failed_) {
        if (!failed_) {
            fail(rowPlace(reader_.records() + 1), msg::kCsvChanged);
        }
        return 1;
    }
    if (!destination.finish()) {
        std::string text(msg::kCsvCannotWrite);
        text += options_.output.empty() ? std::string(msg::kCsvStandardOutput) : options_.output;
        report("", text);
        return 1;
    }
    return 0;
}

}  // namespace

int importCsv(const ImportOptions& options) {
    Importer importer(options);
    return importer.run();
}
