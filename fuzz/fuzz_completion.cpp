// Coverage-guided fuzzing of Tab completion.
//
// An input is a catalogue, then a line: its first byte places the cursor,
// then come lines "NAME|ATTRIBUTE|ATTRIBUTE..." (one relation each, names
// of any bytes, blanks included) up to an empty line, and the rest of the
// input is the line to complete. Scripts are looked up in a folder made once
// (a.txt, ab.txt, "a b.txt", sub/deep.txt, sub/x/, .hidden.txt, notes.md).
// Properties of what `complete` offers:
//   - the word starts at or before the cursor, and its prefix is exactly the
//     line's bytes between the two, so that putting a candidate in its place
//     leaves every other byte of the line as it was;
//   - every candidate begins with that prefix, holds no white space, and
//     is a real word: a command word or keyword of the language, a name of
//     the catalogue, a token of the line (the attributes of the CREATE TABLE
//     being typed), or a script (NAME for NAME.txt) or folder (ending in "/")
//     of the folder; candidates are sorted and unique;
//   - the common part of the candidates begins every one of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_text.h"
#include "engine/db_engine.h"
#include "fuzz_support.h"
#include "shell/completion.h"
#include "shell/tokenizer.h"
#include "store/attribute.h"

namespace {

using fuzzsupport::fail;
namespace fs = std::filesystem;

// The words of the language that completion may offer.
const std::set<std::string, std::less<>> kWords = {
    "INSERT INTO", "CREATE TABLE", "DELETE FROM", "UPDATE", "SHOW",  "SAVE",        "OPEN",
    "CLOSE",       "EXIT",         "INTO",        "TABLE",  "FROM",  "select",      "project",
    "rename",      "VALUES FROM",  "RELATION",    "SET",    "WHERE", "PRIMARY KEY", "KEY",
    "INTEGER",     "VARCHAR(",     "(",           "<-",     "==",    "!=",          "<",
    ">",           "<=",           ">=",          "=",
};

const fs::path& folder() {
    static const fs::path made = [] {
        fs::path f = fuzzsupport::scratch() / "scripts";
        fs::create_directories(f / "sub" / "x");
        for (const char* name :
             {"a.txt", "ab.txt", "a b.txt", "sub/deep.txt", ".hidden.txt", "notes.md"}) {
            fuzzsupport::writeFile(f / name, "");
        }
        return f;
    }();
    return made;
}

bool isScriptOrFolder(const std::string& candidate) {
    std::error_code ec;
    if (candidate.ends_with('/')) {
        return fs::is_directory(folder() / candidate, ec);
    }
    return fs::is_regular_file(folder() / (candidate + ".txt"), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Bytes bytes(data, size);
    unsigned char place = bytes.next();
    std::string_view rest = bytes.rest();
    DBEngine engine;
    std::set<std::string, std::less<>> names;
    while (!rest.empty()) {
        std::size_t feed = rest.find('\n');
        std::string_view entry = rest.substr(0, feed);
        rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
        if (entry.empty()) {
            break;
        }
        std::vector<std::string> parts;
        for (std::size_t bar; (bar = entry.find('|')) != std::string_view::npos;) {
            parts.emplace_back(entry.substr(0, bar));
            entry.remove_prefix(bar + 1);
        }
        parts.emplace_back(entry);
        std::vector<Attribute> attributes;
        for (std::size_t i = 1; i < parts.size() && i < 16; ++i) {
            attributes.emplace_back(parts[i], "VARCHAR", false);
            names.insert(parts[i]);
        }
        engine.createTable(parts[0], attributes);
        names.insert(parts[0]);
        if (engine.getRelations().size() >= 16) {
            break;
        }
    }
    std::string_view line = rest;
    std::size_t cursor = place % (line.size() + 1);
    for (std::string_view token : tokenize(line)) {
        names.emplace(token);
    }

    Completion completion = complete(line, cursor, engine, folder().string());
    if (completion.wordStart > cursor) {
        fail("the word starts after the cursor", line);
    }
    if (completion.prefix != line.substr(completion.wordStart, cursor - completion.wordStart)) {
        fail("the prefix is not the line's bytes before the cursor", line);
    }
    for (std::size_t i = 0; i < completion.candidates.size(); ++i) {
        const std::string& candidate = completion.candidates[i];
        if (i > 0 && !(completion.candidates[i - 1] < candidate)) {
            fail("the candidates are not sorted and unique", candidate);
        }
        if (!candidate.starts_with(completion.prefix)) {
            fail("a candidate does not begin with the prefix",
                 candidate + " for " + completion.prefix);
        }
        bool word = kWords.contains(candidate);
        if (!word && std::any_of(candidate.begin(), candidate.end(), isWhiteSpace)) {
            fail("a candidate holds white space", candidate);
        }
        if (!word && !names.contains(candidate) && !isScriptOrFolder(candidate)) {
            fail("a candidate is no word, name or script",
                 candidate + "\nline: " + std::string(line));
        }
    }
    std::string common = commonPrefix(completion.candidates);
    for (const std::string& candidate : completion.candidates) {
        if (!candidate.starts_with(common)) {
            fail("the common part does not begin every candidate", common);
        }
    }
    return 0;
}
