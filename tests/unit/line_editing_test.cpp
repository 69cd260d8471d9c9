// The pure parts of line editing: the raw-byte codec that carries a line
// through the wide-character editor, and what a press of Tab does.
#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "shell/terminal/raw_byte_codec.h"
#include "shell/terminal/tab_key.h"

namespace {

// Sets LC_CTYPE for one test and puts back the one before.
class CharacterLocale {
  public:
    explicit CharacterLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    CharacterLocale(const CharacterLocale&) = delete;
    CharacterLocale& operator=(const CharacterLocale&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string previous_;
    bool ok_ = false;
};

// Byte texts the terminal may send: valid and broken UTF-8, surrogates
// written out in UTF-8 (which must not pass for raw bytes), NUL, every byte.
std::vector<std::string> awkwardTexts() {
    std::vector<std::string> texts = {
        "",
        "SHOW Food ;",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x95",  // two, three and four bytes
        "\xff\xfe\x80",                               // no character at all
        "\xc3",                                       // a character cut short
        "\xe2\x82",                                   // at the end, and ...
        "\xe2\x82 x",                                 // ... before more
        "\xed\xb2\x80\xed\xb3\xbf",                   // U+DC80 and U+DCFF as UTF-8
        std::string("a\0b", 3),
    };
    std::string every;
    for (int b = 0; b < 256; ++b) {
        every.push_back(static_cast<char>(b));
    }
    texts.push_back(every);
    std::mt19937 random(20);
    for (int i = 0; i < 200; ++i) {
        std::string text;
        std::size_t length = random() % 24;
        for (std::size_t k = 0; k < length; ++k) {
            text.push_back(static_cast<char>(random() % 256));
        }
        texts.push_back(text);
    }
    return texts;
}

std::string shown(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        text += std::to_string(c) + ' ';
    }
    return text;
}

TEST(RawByteCodec, EveryByteTextComesBackAsItWasInEitherLocale) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        CharacterLocale set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const std::string& text : awkwardTexts()) {
            std::wstring wide = decodeBytes(text);
            EXPECT_EQ(encodeWide(wide), text) << locale << ": " << shown(text);

            // Bytes arriving one at a time decode to the same characters,
            // an unfinished character waiting for the rest.
            std::string pending;
            std::wstring piecewise;
            for (char byte : text) {
                pending.push_back(byte);
                decodeAvailable(pending, piecewise, false);
            }
            decodeAvailable(pending, piecewise, true);
            EXPECT_TRUE(pending.empty()) << locale << ": " << shown(text);
            EXPECT_EQ(piecewise, wide) << locale << ": " << shown(text);
        }
    }
}

TEST(RawByteCodec, CharactersDecodeAndBrokenBytesStandApart) {
    CharacterLocale set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(decodeBytes("caf\xc3\xa9"), L"caf\u00e9");
    std::wstring broken = decodeBytes("a\xff");
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_FALSE(isRawByte(broken[0]));
    EXPECT_TRUE(isRawByte(broken[1]));
    // A surrogate written out in UTF-8 is three broken bytes, not one raw byte.
    std::wstring surrogate = decodeBytes("\xed\xb2\x80");
    EXPECT_EQ(surrogate.size(), 3u);
    // Bytes of an unfinished character wait for the rest.
    std::string pending = "x\xe2\x82";
    std::wstring wide;
    decodeAvailable(pending, wide, false);
    EXPECT_EQ(wide, L"x");
    EXPECT_EQ(pending, "\xe2\x82");
    pending += '\xac';
    decodeAvailable(pending, wide, false);
    EXPECT_EQ(wide, L"x\u20ac");
    EXPECT_TRUE(pending.empty());
}

Completion candidates(std::size_t wordStart, std::string prefix, std::vector<std::string> words) {
    return Completion{wordStart, std::move(prefix), std::move(words)};
}

TEST(TabKey, OneCandidateGoesInWholeWithABlankWhenTheWordIsDone) {
    struct Case {
        const char* line;
        std::size_t cursor;
        const char* prefix;
        const char* candidate;
        const char* insertion;
    };
    const Case cases[] = {
        {"SHOW Fo", 7, "Fo", "Food", "od "},
        {"SHOW Fo ;", 7, "Fo", "Food", "od"},                       // a blank follows already
        {"SHOW Food", 9, "Food", "Food", " "},                      // complete: just the blank
        {"CREATE TABLE t ( a VA", 21, "VA", "VARCHAR(", "RCHAR("},  // opens more
        {"OPEN d", 6, "d", "dbs/", "bs/"},
    };
    for (const Case& c : cases) {
        TabKey tab;
        TabAction action =
            tab.press(c.line, c.cursor,
                      candidates(c.cursor - std::string(c.prefix).size(), c.prefix, {c.candidate}));
        EXPECT_EQ(action.kind, TabAction::Kind::Insert) << c.line;
        EXPECT_EQ(action.insertion, c.insertion) << c.line;
    }
}

TEST(TabKey, SeveralCandidatesPutInWhatTheyShareThenASecondTabLists) {
    TabKey tab;
    Completion moar = candidates(5, "M", {"MoarFood", "MoarSnacks"});
    TabAction first = tab.press("SHOW M", 6, moar);
    EXPECT_EQ(first.kind, TabAction::Kind::Insert);
    EXPECT_EQ(first.insertion, "oar");

    // On the line the first Tab left, nothing more is shared: a beep, then a list.
    Completion shared = candidates(5, "Moar", moar.candidates);
    EXPECT_EQ(tab.press("SHOW Moar", 9, shared).kind, TabAction::Kind::List);
    TabAction list = tab.press("SHOW Moar", 9, shared);
    EXPECT_EQ(list.kind, TabAction::Kind::Beep) << "a listing starts the count again";
    list = tab.press("SHOW Moar", 9, shared);
    EXPECT_EQ(list.kind, TabAction::Kind::List);
    EXPECT_EQ(list.listed, moar.candidates);
    EXPECT_EQ(list.notListed, 0u);

    // A Tab elsewhere is a first Tab again.
    TabKey other;
    EXPECT_EQ(other.press("SHOW Moar", 9, shared).kind, TabAction::Kind::Beep);
    EXPECT_EQ(other.press("SHOW Moar ", 10, shared).kind, TabAction::Kind::Beep);
    EXPECT_EQ(other.press("SHOW Moar", 9, shared).kind, TabAction::Kind::Beep);

    // Nothing to offer: a beep, however often.
    EXPECT_EQ(other.press("SHOW Zz", 7, candidates(5, "Zz", {})).kind, TabAction::Kind::Beep);
}

TEST(TabKey, AListShowsScriptsWithoutTheirFolderAndAtMostItsLimit) {
    TabKey tab;
    Completion scripts = candidates(5, "dbs/", {"dbs/one", "dbs/two", "dbs/sub/"});
    EXPECT_EQ(tab.press("OPEN dbs/", 9, scripts).kind, TabAction::Kind::Beep);
    TabAction list = tab.press("OPEN dbs/", 9, scripts);
    ASSERT_EQ(list.kind, TabAction::Kind::List);
    EXPECT_EQ(list.listed, (std::vector<std::string>{"one", "two", "sub/"}));

    std::vector<std::string> many;
    for (std::size_t i = 0; i < TabKey::kListedCandidates + 7; ++i) {
        std::string name = "r";
        name += std::to_string(i);
        many.push_back(name);
    }
    Completion names = candidates(5, "r", many);
    EXPECT_EQ(tab.press("SHOW r", 6, names).kind, TabAction::Kind::Beep);
    list = tab.press("SHOW r", 6, names);
    ASSERT_EQ(list.kind, TabAction::Kind::List);
    EXPECT_EQ(list.listed.size(), TabKey::kListedCandidates);
    EXPECT_EQ(list.notListed, 7u);
}

}  // namespace
