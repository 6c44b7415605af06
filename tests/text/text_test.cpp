// The text primitives and the character rules of the program's encoding (UTF-8 here).
#include <gtest/gtest.h>

#include "text/text.h"
#include "text/characters.h"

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

TEST(FindTextTest, FindsFromAStartOnCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        std::size_t start;
        bool ignore_case;
        std::size_t expected;
    };
    const Case cases[] = {
        {"first", "abcabc", "bc", 0, false, 1},
        {"from a start", "abcabc", "bc", 2, false, 4},
        {"at the start itself", "abcabc", "bc", 4, false, 4},
        {"absent", "abcabc", "cb", 0, false, npos},
        {"at position 0", "abc", "a", 0, false, 0},
        {"start past the end", "abc", "c", 3, false, npos},
        {"start far past the end", "abc", "c", npos, false, npos},
        {"at the very end", "abc", "c", 2, false, 2},
        {"needle longer than the text", "ab", "abc", 0, false, npos},
        {"empty needle", "abc", "", 0, false, npos},
        {"empty text", "", "a", 0, false, npos},
        {"case matters", "ABC", "b", 0, false, npos},
        {"ignoring ascii case", "xABC", "bc", 0, true, 2},
        {"non-ascii letters keep their case", "É", "é", 0, true, npos},
        {"multi-byte needle", "靓号AA靓号", "靓号", 1, false, 8},
        {"mixed needle ignoring case", "靓号ab", "号AB", 0, true, 3},
        {"byte offsets count", "中a", "a", 0, false, 3},
        {"start inside a character", "中a中", "中", 1, false, 4},
        // The traps: the bytes of the needle stand in the text, but across characters.
        {"across a boundary", "中国", "\xAD\xE5", 0, false, npos},
        {"tail of a character", "中国", "\xB8\xAD", 0, false, npos},
        {"head of a character", "中", "\xE4\xB8", 0, false, npos},
        {"tail then ascii", "中a",
         "\xAD"
         "a",
         0, false, npos},
        {"ignoring case across a boundary", "中国", "\xAD\xE5", 0, true, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_text(c.text, c.needle, c.start, c.ignore_case), c.expected);
    }
}

TEST(FindTextTest, BrokenBytesAreCharactersOfTheirOwn) {
    // A stray byte does not swallow the bytes after it, so text after it is still found.
    EXPECT_EQ(find_text("\xE4"
                        "ab",
                        "ab"),
              1u);
    EXPECT_EQ(find_text("\xFF\xFE"
                        "x",
                        "\xFE"
                        "x"),
              1u);
}

TEST(MiddleTextTest, ClipsToTheText) {
    struct Case {
        const char* name;
        std::size_t start;
        std::size_t length;
        std::string expected;
    };
    const std::string text = "abcdef";
    const Case cases[] = {
        {"inside", 1, 3, "bcd"},
        {"whole", 0, 6, "abcdef"},
        {"past the end", 4, 10, "ef"},
        {"starting at the end", 6, 2, ""},
        {"starting past the end", 7, 2, ""},
        {"zero length", 1, 0, ""},
        {"huge length", 2, npos, "cdef"},
        {"extreme start", npos, npos, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(middle_text(text, c.start, c.length), c.expected);
    }
    EXPECT_EQ(middle_text("", 0, 5), "");
}

TEST(ReplaceTextTest, ReplacesLeftToRightWithoutOverlap) {
    struct Case {
        const char* name;
        std::string text;
        std::string from;
        std::string to;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"all", "a#引号b#引号", "#引号", "\"", npos, "a\"b\""},
        {"first one", "xaxax", "x", "y", 1, "yaxax"},
        {"first two", "xaxax", "x", "y", 2, "yayax"},
        {"more than there are", "xax", "x", "y", 10, "yay"},
        {"none", "xax", "x", "y", 0, "xax"},
        {"non-overlapping", "aaaa", "aa", "b", npos, "bb"},
        {"left to right", "aaa", "aa", "b", npos, "ba"},
        {"replacement holds the pattern", "aba", "a", "aa", npos, "aabaa"},
        {"to nothing", "a b c", " ", "", npos, "abc"},
        {"empty pattern", "abc", "", "x", npos, "abc"},
        {"absent", "abc", "d", "x", npos, "abc"},
        {"multi-byte", "靓号靓号", "号", "码", npos, "靓码靓码"},
        {"across a boundary", "中国", "\xAD\xE5", "x", npos, "中国"},
        {"case matters", "Aa", "a", "b", npos, "Ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replace_text(c.text, c.from, c.to, c.count), c.expected);
    }
}

TEST(TextPrimitivesTest, BytesSpacesAndZeroBytes) {
    EXPECT_EQ(text_bytes_length("靓号AB"), 8u);
    EXPECT_EQ(text_bytes_length(""), 0u);
    EXPECT_EQ(spaces_text(4), "    ");
    EXPECT_EQ(spaces_text(0), "");
    EXPECT_EQ(zero_bytes(3), std::string(3, '\0'));
    EXPECT_EQ(bytes_to_text(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(bytes_to_text(std::string("\0ab", 3)), "");
    EXPECT_EQ(bytes_to_text("abc"), "abc");
}

}  // namespace
}  // namespace quavik
