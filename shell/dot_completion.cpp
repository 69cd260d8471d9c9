// Tab on a shell command's line; see dot_completion.h.
#include "shell/dot_completion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/command_text.h"
#include "shell/dot_messages.h"
#include "shell/tokenizer.h"

namespace {

// The order here is free: completeDotCommand sorts whatever matches.
constexpr std::string_view kDotCommands[] = {
    ".help",   ".tables", ".mode", ".traces", ".notes", ".explain", ".export", ".quit",
    ".algebra", ".sql"};

// The language's completion of what follows `word` in `line`, as if `stand`
// stood in place of it ("SHOW" before an expression, nothing before a
// statement), with the word start given back in `line`'s own bytes.
Completion completeAfter(std::string_view line, std::size_t cursor, std::string_view word,
                         std::string_view stand, const DBEngine& engine,
                         const std::string& folder) {
    // For ".export r" with the cursor at 9, `start` is 7, the shifted line is "SHOW r" and its
    // cursor 9 - 7 + 4 = 6. complete puts the word at 5, which maps back to 5 + 7 - 4 = 8, the "r"
    // of the real line. The cursor must not lie before `start`, or the unsigned subtraction wraps;
    // the caller's tests see to that.
    std::size_t start = static_cast<std::size_t>(word.data() - line.data()) + word.size();
    std::string shifted(stand);
    shifted += line.substr(start);
    std::size_t shiftedCursor = cursor - start + stand.size();
    Completion found = complete(shifted, shiftedCursor, engine, folder);
    found.wordStart = found.wordStart + start - stand.size();
    return found;
}

}  // namespace

Completion completeDotCommand(std::string_view line, std::size_t cursor, const DBEngine& engine,
                              const std::string& folder) {
    cursor = std::min(cursor, line.size());
    std::string_view first = firstToken(line);
    std::size_t firstEnd = static_cast<std::size_t>(first.data() - line.data()) + first.size();
    // Strictly past the word: in ".explain" with the cursor at 8 the command itself is still being
    // completed, and from 9 on the language takes over.
    if (cursor > firstEnd && first == ".explain") {
        return completeAfter(line, cursor, first, "", engine, folder);
    }
    if (cursor > firstEnd && (first == ".export" || first == ".sql")) {
        return completeAfter(line, cursor, first, "SHOW", engine, folder);
    }
    // The word that ends at the cursor, and the words before it.
    Completion result;
    result.wordStart = cursor;
    // Walks back to white space rather than using the tokenizer, so the word is the unbroken run
    // of characters left of the cursor. Text to its right plays no part here.
    while (result.wordStart > 0 && !isWhiteSpace(line[result.wordStart - 1])) {
        --result.wordStart;
    }
    result.prefix = std::string(line.substr(result.wordStart, cursor - result.wordStart));
    std::vector<std::string_view> before = tokenize(line.substr(0, result.wordStart));
    std::vector<std::string_view> words;
    // The number of tokens before the word tells its place: none means the command, one means its
    // argument. From the second argument on `words` stays empty and nothing is offered.
    if (before.empty()) {
        words.assign(std::begin(kDotCommands), std::end(kDotCommands));
    } else if (before.size() == 1) {
        if (first == ".mode") {
            words = {"columns", "table"};
        } else if (first == ".traces" || first == ".notes") {
            words = {"off", "on"};
        } else if (first == ".algebra") {
            words = {"course", "spec"};
        } else if (first == ".help") {
            for (const msg::help::Entry& entry : msg::help::kEntries) {
                words.push_back(entry.word);
            }
            for (const msg::help::Entry& entry : msg::help::kCourseEntries) {
                // A word with an entry in both help tables is taken once, since Completion
                // promises candidates without duplicates.
                if (std::find(words.begin(), words.end(), entry.word) == words.end()) {
                    words.push_back(entry.word);
                }
            }
        }
    }
    for (std::string_view word : words) {
        // An empty prefix matches every word, so ".mode " offers both "columns" and "table".
        if (word.starts_with(result.prefix)) {
            result.candidates.emplace_back(word);
        }
    }
    std::sort(result.candidates.begin(), result.candidates.end());
    return result;
}
