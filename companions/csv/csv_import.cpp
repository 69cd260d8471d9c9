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
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "companions/csv/csv_reader.h"
#include "companions/csv/destination.h"
#include "companions/csv/messages.h"
#include "companions/csv/progress.h"
#include "companions/csv/report.h"
#include "engine/script_file.h"
#include "language/statement_text.h"
#include "store/messages.h"

namespace {

// Turns a CSV file into a script of one CREATE TABLE line and an INSERT INTO line per data row.
// The input is read twice, because a column's type is known only after its last value: `survey`
// checks names and values and keeps tallies in a Column each, `run` turns the tallies into specs,
// and `write` then emits the rows against those specs. Input that cannot be rewound is copied to a
// temporary file during the first pass. Messages collect in a string that the caller receives with
// the status.
struct Column {
    ColumnSpec spec;
    std::string header;  // the name in the file, before --rename or --tidy-names
    std::size_t values = 0;
    std::size_t integers = 0;
    std::size_t longest = 0;
    // The first value that is no integer, and where it stands.
    std::size_t firstTextRow = 0;
    std::size_t firstTextLine = 0;
    std::string firstText;
};

// `text` as a message shows it on one line: a control character (a line
// break, an escape that a terminal would obey) as \n, \r, \t or \xHH.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Read as unsigned, bytes from 0x80 up compare as large values and pass through unchanged,
        // so UTF-8 text stays readable.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // The high half of the byte gives the first digit and the low half the second: 0x1b
            // becomes \x1b.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// "row R", and " (line L)" when the record begins on another line.
std::string rowPlace(std::size_t row, std::size_t line) {
    std::string place = msg::fill(msg::kCsvRow, row);
    if (line != 0 && line != row) {
        msg::appendFilled(place, msg::kCsvLine, line);
    }
    return place;
}

std::string cellPlace(std::size_t row, std::size_t line, std::string_view column) {
    std::string place = rowPlace(row, line);
    msg::appendFilled(place, msg::kCsvCell, shown(column));
    return place;
}

// The relation name a file gives by default: its base name without the
// last extension.
std::string baseName(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
    // path.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = name.find_last_of('.');
    // A dot in first place belongs to the name, so ".csv" stays as it is, while "data/a.b.csv"
    // gives "a.b".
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
        // Standard input, output and error are left open, and so is -1, the value the spool has
        // when none was needed.
        if (fd_ > STDERR_FILENO) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A temporary file that is gone from the folder as soon as it is made.
int anonymousSpool() {
    // An empty TMPDIR counts as unset and falls back to /tmp.
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/dbms-csv-spool.XXXXXX";
    // mkstemp writes the chosen name over the X's in place, so `name` has to be a writable string.
    // On failure the caller gets -1 and reads errno for the reason.
    int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

// `value` with every double quote written as `with`, in `scratch`; the value
// itself when it holds none.
std::string_view replaceQuotes(std::string_view value, const std::string& with,
                               std::string& scratch) {
    if (with.empty() || value.find('"') == std::string_view::npos) {
        return value;
    }
    // The buffer is cleared but keeps its capacity, so later records seldom allocate. The returned
    // view points into it and holds until the buffer is next written.
    scratch.clear();
    for (char c : value) {
        if (c == '"') {
            scratch += with;
        } else {
            scratch += c;
        }
    }
    return scratch;
}

// Carries one import from options to finished script. `run` drives everything and is meant to be
// called once, as names, tallies and messages add up in the members. `survey` and `write` are the
// callbacks of the reader's two passes.
class Importer {
  public:
    explicit Importer(const ImportOptions& options)
        : options_(options),
          where_(options.file == "-" ? std::string(msg::kCsvStandardInput) : options.file),
          reader_(options.delimiter) {}

    int run();
    // What the import has said, each line with its line break.
    std::string& said() { return said_; }
    ImportHint hint() const { return hint_; }

  private:
    void say(std::string_view where, std::string_view text) { said_ += reportLine(where, text); }
    // Reports a problem at a place in the input and returns false, so that a callback can stop the
    // reader with `return fail(...)`. A known hint is also kept in `hint_`, which lets the caller
    // tell what would help without parsing the message.
    bool fail(std::string_view place, std::string_view text, std::string_view hint = {}) {
        std::string message(place);
        message += ": ";
        message += text;
        message += hint;
        say(where_, message);
        if (hint == msg::kCsvTidyHint) {
            hint_ = ImportHint::TidyNames;
        } else if (hint == msg::kCsvQuoteHint) {
            hint_ = ImportHint::ReplaceQuote;
        }
        return false;
    }
    bool takeNames(const std::vector<std::string_view>& names, std::string_view place);
    bool survey(const std::vector<std::string_view>& fields);
    bool write(const std::vector<std::string_view>& fields);
    // The values of a record as the script holds them (double quotes replaced).
    const std::vector<std::string_view>& values(const std::vector<std::string_view>& fields);
    void tellTypes();

    // Held by reference: the options must outlive the importer.
    const ImportOptions& options_;
    ImportHint hint_ = ImportHint::None;
    std::string where_;
    // The tallies of the first pass; `specs_` is filled from them between the passes and is what
    // the second pass checks and writes against.
    std::vector<Column> columns_;
    std::vector<ColumnSpec> specs_;
    bool haveHeader_ = false;
    // Set when `write` has already reported a mismatch, so that `run` does not report it again.
    bool failed_ = false;
    std::size_t surveyed_ = 0;  // records of the first pass
    std::string table_;
    std::string tidied_;  // the names --tidy-names changed, for the note
    std::string line_;
    std::vector<std::string_view> values_;
    // One buffer per column, since the views in `values_` may point into all of them at once.
    std::vector<std::string> scratch_;
    CsvReader reader_;
    std::string said_;
    std::unique_ptr<Destination> destination_;
    // Points at a Progress local to the block around each read, so it is valid only while the
    // reader is calling back.
    Progress* progress_ = nullptr;
};

// Builds `columns_` from the header record or from --names, renaming and tidying on the way.
// `place` says where the names came from and also steers the checks: "--names" skips the renaming,
// and a place that starts with "--" suppresses the hint about tidying. Each false return has left
// a message.
bool Importer::takeNames(const std::vector<std::string_view>& names, std::string_view place) {
    std::vector<std::string_view> given = names;
    // --rename replaces the names of a header in the file, so it has to give exactly as many as
    // the header has.
    if (options_.renameGiven && place != "--names") {
        if (options_.renames.size() != names.size()) {
            say(where_, msg::fill(msg::kCsvRename, options_.renames.size(), names.size()));
            return false;
        }
        given.assign(options_.renames.begin(), options_.renames.end());
    }
    std::unordered_set<std::string_view> taken;
    // `taken` holds views of the names stored inside `columns_`. Without this reservation a
    // growing vector would move its strings and leave those views dangling.
    columns_.reserve(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        Column column;
        column.header = std::string(names[i]);
        column.spec.name = std::string(given[i]);
        if (options_.tidyNames) {
            std::string base = tidyName(given[i], "column_" + std::to_string(i + 1));
            std::string tidy = base;
            // Numbers start at 2 and go up until the name is free: if three headers all tidy to
            // "total", they become total, total_2 and total_3.
            for (std::size_t n = 2; taken.contains(tidy); ++n) {
                tidy = base + "_" + std::to_string(n);
            }
            // Only names that tidying really changed go into the note.
            if (tidy != given[i]) {
                tidied_ += tidied_.empty() ? "" : ", ";
                tidied_ += '"';
                tidied_ += shown(given[i]);
                tidied_ += "\" -> ";
                tidied_ += tidy;
            }
            column.spec.name = std::move(tidy);
        }
        columns_.push_back(std::move(column));
        const std::string& name = columns_.back().spec.name;
        std::string columnPlace(place);
        msg::appendFilled(columnPlace, msg::kCsvHeaderCell, i + 1, shown(name));
        // A name from the file can be tidied; one given as an option is the
        // person's own to write again.
        std::string_view hint = place.starts_with("--") ? "" : msg::kCsvTidyHint;
        if (std::optional<std::string_view> problem = nameProblem(name)) {
            return fail(columnPlace, *problem, hint);
        }
        // Duplicates are looked for after renaming and tidying, on the names the script will use.
        if (!taken.insert(name).second) {
            return fail(columnPlace, msg::kCsvNameTwice, hint);
        }
    }
    haveHeader_ = true;
    // Keys are matched against the final names too, so a key for a renamed or tidied column must
    // be given by its new name.
    for (const std::string& key : options_.keys) {
        if (!taken.contains(key)) {
            say(where_, msg::fill(msg::kCsvNoKey, key));
            return false;
        }
    }
    return true;
}

const std::vector<std::string_view>& Importer::values(const std::vector<std::string_view>& fields) {
    if (options_.replaceQuote.empty()) {
        return fields;
    }
    // Both vectors get their full size before any view is taken, because resizing `scratch_` later
    // could move the buffers the views point into. The result is good until the next record.
    values_.resize(fields.size());
    scratch_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values_[i] = replaceQuotes(fields[i], options_.replaceQuote, scratch_[i]);
    }
    return values_;
}

// First pass: names, field counts, values the language cannot hold, types.
bool Importer::survey(const std::vector<std::string_view>& fields) {
    std::size_t row = reader_.records();
    std::size_t line = reader_.recordLine();
    surveyed_ = row;
    progress_->update(row, reader_.bytesRead());
    // With --names the names were taken before the first pass, so the first record is already
    // data; otherwise it is the header.
    if (!haveHeader_) {
        std::string place = rowPlace(row, line);
        return takeNames(fields, options_.renameGiven ? "--rename" : place);
    }
    // Records must have as many fields as there are columns. This also keeps the index into
    // `columns_` below in range.
    if (fields.size() != columns_.size()) {
        return fail(rowPlace(row, line),
                    msg::fill(msg::kCsvFields, fields.size(), columns_.size()));
    }
    // Values are checked and measured after quotes are replaced, since a longer replacement makes
    // the stored value longer than the one in the file.
    const std::vector<std::string_view>& held = values(fields);
    for (std::size_t i = 0; i < held.size(); ++i) {
        std::string_view value = held[i];
        Column& column = columns_[i];
        if (std::optional<std::string_view> problem = valueProblem(value)) {
            // Replacing quotes helps only against a double quote, so other problems come without
            // the hint.
            return fail(cellPlace(row, line, column.spec.name), *problem,
                        *problem == msg::kValueQuote ? msg::kCsvQuoteHint : "");
        }
        ++column.values;
        column.longest = std::max(column.longest, value.size());
        if (isInteger32(value)) {
            ++column.integers;
        } else if (column.firstTextRow == 0) {
            column.firstTextRow = row;
            column.firstTextLine = line;
            column.firstText = value.substr(0, 40);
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
    const std::vector<std::string_view>& held = values(fields);
    // A row beyond those surveyed means the file has grown. Otherwise each value must fit its
    // column: with INTEGER found first, "n/a" fails now, and so does a 6-byte value in a
    // VARCHAR(5).
    bool same = row <= surveyed_ && held.size() == specs_.size();
    for (std::size_t i = 0; same && i < held.size(); ++i) {
        same = !valueProblem(held[i]) &&
               (specs_[i].integer ? isInteger32(held[i]) : held[i].size() <= specs_[i].length);
    }
    if (!same) {
        failed_ = true;
        return fail(rowPlace(row, reader_.recordLine()), msg::kCsvChanged);
    }
    // The same string is reused for each row to spare an allocation per line.
    line_.clear();
    appendInsertLine(line_, table_, specs_, held);
    line_ += '\n';
    destination_->write(line_);
    return true;
}

// Says which names were tidied and which types were chosen, then points out columns that only a
// minority of values kept from being INTEGER. It needs `specs_` filled and the specs in `columns_`
// settled.
void Importer::tellTypes() {
    if (!tidied_.empty()) {
        say(where_, msg::fill(msg::kCsvTidied, tidied_));
    }
    std::string types;
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        // A wide table lists only the first kCsvMostTypes columns, followed by the number left
        // out.
        if (i == msg::kCsvMostTypes) {
            msg::appendFilled(types, msg::kCsvMoreTypes, specs_.size() - i);
            break;
        }
        types += i == 0 ? "" : ", ";
        types += specs_[i].name;
        types +=
            specs_[i].integer ? " INTEGER" : " VARCHAR(" + std::to_string(specs_[i].length) + ")";
    }
    say(where_, msg::fill(msg::kCsvTypes, types));
    for (const Column& column : columns_) {
        // Mostly integers, and VARCHAR all the same: the first query that
        // orders by it would fail, so say which row did it.
        if (column.spec.integer || column.integers * 2 <= column.values) {
            continue;
        }
        say(where_, msg::fill(msg::kCsvMostlyNumbers, column.spec.name, column.spec.length,
                              rowPlace(column.firstTextRow, column.firstTextLine),
                              shown(column.firstText), column.integers, column.values));
    }
}

// Returns 0 for a finished script and 1 for a failure. The order matters: the relation name and
// the destination are checked before the input is opened, and nothing is written to the
// destination until the first pass has accepted the whole input.
int Importer::run() {
    table_ = options_.table.empty() ? baseName(options_.file) : options_.table;
    // Standard input has no file name to borrow, and "-" must not be taken for one.
    if (options_.table.empty() && options_.file == "-") {
        table_.clear();
    }
    // Only a name derived from the file is tidied; a name given as an option is used as written or
    // refused.
    if (options_.tidyNames && options_.table.empty() && !table_.empty()) {
        std::string tidy = tidyName(table_, "t");
        if (tidy != table_) {
            // Starts the list that `takeNames` may extend with column names, which is why this has
            // to come before it.
            tidied_ = '"';
            tidied_ += shown(table_);
            tidied_ += "\" -> ";
            tidied_ += tidy;
            table_ = tidy;
        }
    }
    if (nameProblem(table_)) {
        say(where_, msg::fill(msg::kCsvBadTable, shown(table_)));
        return 1;
    }
    // This is a note only; the import goes on.
    if (table_ == "Food" || table_ == "MoarFood") {
        say(where_, msg::fill(msg::kCsvSampleName, table_));
    }
    // Checked before any work: a folder, or the CSV file itself, as -o.
    std::vector<std::string> reads;
    if (options_.file != "-") {
        reads.push_back(options_.file);
    }
    // Kept in a member because `write` reaches it from inside the reader's callback.
    destination_ = std::make_unique<Destination>(options_.output, reads);
    Destination& destination = *destination_;
    if (!destination.problem().empty()) {
        say("", destination.problem());
        return 1;
    }
    if (options_.namesGiven) {
        std::vector<std::string_view> names(options_.names.begin(), options_.names.end());
        if (!takeNames(names, "--names")) {
            return 1;
        }
    }

    int error = 0;
    int fd = options_.file == "-" ? STDIN_FILENO : scriptfile::openToRead(options_.file, error);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        say(where_, msg::fill(msg::kCsvCannotRead, std::strerror(fd < 0 ? error : EISDIR)));
        // No FileHandle owns the descriptor yet, so it is closed by hand, with standard input
        // again left open.
        if (fd > STDERR_FILENO) {
            ::close(fd);
        }
        return 1;
    }
    FileHandle input(fd);
    // A file that cannot be read again from its start is spooled.
    bool rereadable = S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
    // Only a regular file still at offset 0 can be read twice in place; a pipe, or a redirected
    // file already partly read, goes to the spool.
    int spoolFd = rereadable ? -1 : anonymousSpool();
    FileHandle spool(spoolFd);
    if (!rereadable && spoolFd < 0) {
        say(where_, msg::fill(msg::kCsvCannotSpool, std::strerror(errno)));
        return 1;
    }
    // For anything but a regular file the size is not known beforehand, and 0 is passed to
    // Progress.
    std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;

    CsvReader::Result result;
    {
        Progress progress(msg::kCsvReading, size);
        progress_ = &progress;
        result = reader_.read(
            fd, [this](const auto& fields) { return survey(fields); }, spoolFd);
    }
    // The callback returned false, and `survey` has already said why.
    if (result == CsvReader::Result::Stopped) {
        return 1;
    }
    if (result == CsvReader::Result::CopyFailed) {
        say(where_, msg::fill(msg::kCsvSpoolFailed, reader_.error()));
        return 1;
    }
    if (result != CsvReader::Result::Done) {
        std::string text = msg::fill(
            result == CsvReader::Result::Malformed ? msg::kCsvMalformed : msg::kCsvCannotRead,
            reader_.error());
        // `records()` counts the records completed, so the one in trouble is the next. The line is
        // given only for malformed CSV, not for a read error.
        std::size_t row = reader_.records() + 1;
        fail(rowPlace(row, result == CsvReader::Result::Malformed ? reader_.line() : 0), text);
        return 1;
    }
    // An input without a single record ends here unless --names supplied the names; with them it
    // yields a table without rows.
    if (!haveHeader_) {
        say(where_, msg::kCsvNoHeader);
        return 1;
    }
    for (Column& column : columns_) {
        // Integers 7 and 12 beside "n/a" give 2 of 3, hence VARCHAR(3). A column without values is
        // no INTEGER either and becomes VARCHAR(1), as the length is at least 1 even when all
        // values are empty.
        column.spec.integer = column.values > 0 && column.integers == column.values;
        column.spec.length = std::max<std::size_t>(column.longest, 1);
        specs_.push_back(column.spec);
    }
    tellTypes();

    // The first pass has left the file, or the spool it filled, at its end, so the second has to
    // start by going back to 0.
    int again = rereadable ? fd : spoolFd;
    if (::lseek(again, 0, SEEK_SET) != 0) {
        say(where_, msg::fill(msg::kCsvCannotRead, std::strerror(errno)));
        return 1;
    }
    destination.write(createTableLine(table_, specs_, options_.keys));
    destination.put('\n');
    {
        Progress progress(msg::kCsvWriting, size);
        progress_ = &progress;
        result = reader_.read(again, [this](const auto& fields) { return write(fields); });
    }
    // The count catches a file that has become shorter, which `write` cannot notice: if 10 records
    // were surveyed and 8 come back, each of the 8 may fit.
    if (result != CsvReader::Result::Done || failed_ || reader_.records() != surveyed_) {
        if (!failed_) {
            fail(rowPlace(reader_.records() + 1, 0), msg::kCsvChanged);
        }
        return 1;
    }
    // Reached only when both passes agree, so the other failures return without finishing the
    // destination.
    if (!destination.finish()) {
        if (!destination.problem().empty()) {
            say("", destination.problem());
        }
        return 1;
    }
    return 0;
}

}  // namespace

ImportOutcome importCsv(const ImportOptions& options) {
    Importer importer(options);
    ImportOutcome outcome;
    // `run` has to come first, since it fills the messages and the hint that are collected after
    // it, on failure as well as on success.
    outcome.status = importer.run();
    outcome.said = std::move(importer.said());
    outcome.hint = importer.hint();
    return outcome;
}
