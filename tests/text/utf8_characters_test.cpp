// The character rules of UTF-8, the program's encoding on Linux, and the traps of a search in
// it: the bytes of a needle that stand in the text across characters are no match.
#include <gtest/gtest.h>

#include "text/characters.h"
#include "text/text.h"

namespace quavik {
namespace {

TEST(CharacterLengthTest, WellFormedAndBrokenSequences) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t position;
        std::size_t expected;
    };
    const Case cases[] = {
        {"ascii", "a", 0, 1},
        {"two bytes", "é", 0, 2},
        {"three bytes", "中", 0, 3},
        {"four bytes", "😀", 0, 4},
        {"after a character", "a中", 1, 3},
        {"continuation byte alone", "\x80", 0, 1},
        {"inside a character", "中", 1, 1},
        {"truncated by the end", "\xE4\xB8", 0, 1},
        {"broken by an ascii byte",
         "\xE4"
         "ab",
         0, 1},
        {"overlong two bytes", "\xC0\x80", 0, 1},
        {"overlong three bytes", "\xE0\x80\x80", 0, 1},
        {"surrogate", "\xED\xA0\x80", 0, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 1},
        {"byte that never leads", "\xFF", 0, 1},
        {"at the end", "ab", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(character_length(c.text, c.position), c.expected);
    }
}

TEST(Utf8FindText, MatchesOnlyOnCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        std::size_t start;
        bool ignore_case;
        std::size_t expected;
    };
    const Case cases[] = {
        {"start inside a character", "中a中", "中", 1, false, 4},
        {"across a boundary", "中国", "\xAD\xE5", 0, false, npos},
        {"tail of a character", "中国", "\xB8\xAD", 0, false, npos},
        {"head of a character", "中", "\xE4\xB8", 0, false, npos},
        {"tail then ascii", "中a",
         "\xAD"
         "a",
         0, false, npos},
        {"ignoring case across a boundary", "中国", "\xAD\xE5", 0, true, npos},
        // A stray byte does not swallow the bytes after it.
        {"after a stray lead byte",
         "\xE4"
         "ab",
         "ab", 0, false, 1},
        {"after bytes that never lead",
         "\xFF\xFE"
         "x",
         "\xFE"
         "x",
         0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_text(c.text, c.needle, c.start, c.ignore_case), c.expected);
    }
    EXPECT_EQ(replace_text("中国", "\xAD\xE5", "x"), "中国");
}

TEST(Utf8QuoteForDisplay, MarksEachByteOfABrokenSequence) {
    EXPECT_EQ(quote_for_display("A\xE9\x9D", 16), "A??");
    EXPECT_EQ(quote_for_display("靓\xE9", 16), "靓?");
}

}  // namespace
}  // namespace quavik
