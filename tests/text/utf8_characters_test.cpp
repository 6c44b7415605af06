// The character rules of UTF-8, the program's encoding on Linux, the traps of a search in it
// (the bytes of a needle that stand in the text across characters are no match), and what a
// text from outside may show of it: no format character, a bounded number of lines and bytes.
#include <gtest/gtest.h>

#include "text/characters.h"
#include "text/text.h"

namespace quavik {
namespace {

TEST(CharacterLengthTest, WellFormedAndBrokenSequences) {
    // character_length gives the length of a well-formed sequence at the position and 1 for
    // anything else. A scan therefore always moves on by at least one byte, even past a broken
    // byte.
    struct Case {
        const char* name;
        std::string text;
        std::size_t position;
        std::size_t expected;
    };
    // Overlong forms, surrogates, values past the top of Unicode and truncated sequences all count
    // as broken and give 1. A position inside a character or at the end of the text also gives 1.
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
    // find_text accepts a match only where a character begins. A needle whose bytes occur inside
    // the text but straddle characters is no match.
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        std::size_t start;
        bool ignore_case;
        std::size_t expected;
    };
    // "中" is 3 bytes, so a start of 1 lies inside the first character. The search steps to the
    // next boundary and finds the second "中" after the "a", at byte 4.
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
    // replace_text keeps the same boundary rule, so bytes that straddle two characters are left
    // alone.
    EXPECT_EQ(replace_text("中国", "\xAD\xE5", "x"), "中国");
}

TEST(Utf8QuoteForDisplay, MarksEachByteOfABrokenSequence) {
    // The two broken bytes each become one "?", because each is measured as a one-byte character.
    EXPECT_EQ(quote_for_display("A\xE9\x9D", 16), "A??");
    EXPECT_EQ(quote_for_display("靓\xE9", 16), "靓?");
}

// What reaches a page or a message box must show as it reads: characters that are invisible or
// that reorder the text around them (U+202E turns "gnp.exe" into "exe.png") are replaced.
TEST(Utf8QuoteForDisplay, ReplacesCharactersThatHideOrReorderText) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The limit of 8 counts characters, and a cut text ends in "…". Nine CJK characters give the
    // first eight and the ellipsis.
    const Case cases[] = {
        {"letters and CJK", "AAAA靓号", "AAAA靓号"},
        {"accents and emoji", "é😀", "é😀"},
        {"C0 controls and DEL", std::string("\x1B[2J\r\n\0\x7F", 8), "?[2J????"},
        {"C1 control (CSI)",
         "a\xC2\x9B"
         "2Jb",
         "a?2Jb"},
        {"right-to-left override", "\xE2\x80\xAEgnp.exe", "?gnp.exe"},
        {"bidi isolate",
         "a\xE2\x81\xA6"
         "b",
         "a?b"},
        {"zero-width space and joiner",
         "a\xE2\x80\x8B\xE2\x80\x8D"
         "b",
         "a??b"},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "a",
         "?a"},
        {"soft hyphen",
         "a\xC2\xAD"
         "b",
         "a?b"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a?b"},
        {"Arabic letter mark",
         "a\xD8\x9C"
         "b",
         "a?b"},
        {"tag character (four bytes)",
         "a\xF3\xA0\x80\x81"
         "b",
         "a?b"},
        {"characters beside the hidden ranges", "\xE2\x80\xAF\xE2\x81\xA5",
         "\xE2\x80\xAF\xE2\x81\xA5"},
        {"cut after eight characters", "靓号靓号靓号靓号靓", "靓号靓号靓号靓号…"},
        {"a replaced character counts",
         "\xE2\x80\xAE"
         "abcdefgh",
         "?abcdefg…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quote_for_display(c.text, 8), c.expected);
    }
}

TEST(DisplayTextTest, BoundsBytesAndLinesAndReplacesWhatMustNotShow) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max_bytes;
        std::size_t max_lines;
        std::string shown;
        bool cut;
    };
    // Every kind of line end becomes CR LF. "\n\r" is two line ends, so "d\n\re" gives an empty
    // line between d and e.
    const Case cases[] = {
        {"plain", "修复了若干问题", 100, 20, "修复了若干问题", false},
        {"empty", "", 100, 20, "", false},
        {"line ends of every kind become CR LF", "a\r\nb\nc\rd\n\re", 100, 20,
         "a\r\nb\r\nc\r\nd\r\n\r\ne", false},
        {"at the line limit", "1\n2\n3", 100, 3, "1\r\n2\r\n3", false},
        {"past the line limit", "1\n2\n3\n4", 100, 3, "1\r\n2\r\n3", true},
        {"a thousand line breaks", "A" + std::string(1000, '\n') + "B", 100000, 20,
         "A" +
             [] {
                 std::string ends;
                 for (int i = 0; i < 19; ++i) ends += "\r\n";
                 return ends;
             }(),
         true},
        {"a trailing line end past the limit", "1\n2\n", 100, 2, "1\r\n2", true},
        {"tab kept, other controls replaced", "a\tb\x1B[31mc\x07\x7F", 100, 20, "a\tb?[31mc??",
         false},
        {"NUL byte", std::string("a\0b", 3), 100, 20, "a?b", false},
        {"bidi override and zero width characters",
         "invoice\xE2\x80\xAE"
         "fdp.exe\xE2\x80\x8B\xE2\x81\xA6x\xE2\x81\xA9\xEF\xBB\xBF",
         100, 20, "invoice?fdp.exe??x??", false},
        {"broken UTF-8", "a\xE9\x9D", 100, 20, "a??", false},
        {"byte limit on a character boundary", "ab靓号", 6, 20, "ab靓", true},
        {"byte limit counts the CR LF", "ab\ncd", 4, 20, "ab\r\n", true},
        {"byte limit at the end", "ab靓", 5, 20, "ab靓", false},
        {"no lines at all", "abc", 100, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // cut starts as the opposite of the expected value, so each case proves that display_text
        // writes it in both directions.
        bool cut = !c.cut;
        EXPECT_EQ(display_text(c.text, c.max_bytes, c.max_lines, &cut), c.shown);
        EXPECT_EQ(cut, c.cut);
    }
}

}  // namespace
}  // namespace quavik
