// The text primitives, one table for both builds (see support/program_text.h); the traps of
// each encoding are in utf8_characters_test.cpp and tests/win32.
#include "text/text.h"

#include <gtest/gtest.h>

#include "support/program_text.h"

namespace quavik {
namespace {

using testing::program_text;

// Where a search starts and what it finds, written as the text before that place, so one
// table serves both encodings. `found_after` is null where nothing is found.
TEST(FindTextTest, FindsFromAStartOnCharacterBoundaries) {
    // Each place is written as the text before it and turned into program text, so one table gives
    // the right byte offset in either encoding. For example, a start after "靓" is 3 bytes in UTF-8
    // and 2 in GBK.
    struct Case {
        const char* name;
        const char* text;
        const char* needle;
        const char* start_after;
        bool ignore_case;
        const char* found_after;
    };
    // Edge cases: a match that begins exactly at the start counts. An empty needle finds nothing.
    // With ignore_case only ASCII letters fold, so the Greek capital and small alpha stay apart.
    const Case cases[] = {
        {"first", "abcabc", "bc", "", false, "a"},
        {"from a start", "abcabc", "bc", "ab", false, "abca"},
        {"at the start itself", "abcabc", "bc", "abca", false, "abca"},
        {"absent", "abcabc", "cb", "", false, nullptr},
        {"at position 0", "abc", "a", "", false, ""},
        {"start at the end", "abc", "c", "abc", false, nullptr},
        {"at the very end", "abc", "c", "ab", false, "ab"},
        {"needle longer than the text", "ab", "abc", "", false, nullptr},
        {"empty needle", "abc", "", "", false, nullptr},
        {"empty text", "", "a", "", false, nullptr},
        {"case matters", "ABC", "b", "", false, nullptr},
        {"ignoring ascii case", "xABC", "bc", "", true, "xA"},
        {"non-ascii letters keep their case", "Α", "α", "", true, nullptr},
        {"multi-byte needle", "靓号AA靓号", "靓号", "靓", false, "靓号AA"},
        {"mixed needle ignoring case", "靓号ab", "号AB", "", true, "靓"},
        {"byte offsets count", "中a", "a", "", false, "中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is the byte length of the converted prefix, never a character count.
        const std::size_t start = program_text(c.start_after).size();
        const std::size_t expected =
            c.found_after != nullptr ? program_text(c.found_after).size() : npos;
        // The text and the needle are converted too, so the search runs on the bytes the build
        // really holds.
        EXPECT_EQ(find_text(program_text(c.text), program_text(c.needle), start, c.ignore_case),
                  expected);
    }
    // A start of npos, past any text, finds nothing instead of failing.
    EXPECT_EQ(find_text("abc", "c", npos), npos);
}

TEST(MiddleTextTest, ClipsToTheText) {
    struct Case {
        const char* name;
        std::size_t start;
        std::size_t length;
        std::string expected;
    };
    const std::string text = "abcdef";
    // middle_text clips both ends. A start at or past the end gives an empty text, and a length
    // past the end stops at it. With npos for both start and length, start plus length would
    // overflow, and the result must still be empty.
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
    // An empty text gives an empty result for any start and length.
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
    // count limits how many matches are replaced, and npos means all of them. The scan goes on
    // after each inserted replacement, so "aba" with a to aa gives "aabaa" rather than replacing
    // inside what it wrote. Matches are taken left to right without overlap: "aaa" gives "ba".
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
        {"case matters", "Aa", "a", "b", npos, "Ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is converted as well, because a multi-byte replacement has different
        // bytes in each build.
        EXPECT_EQ(
            replace_text(program_text(c.text), program_text(c.from), program_text(c.to), c.count),
            program_text(c.expected));
    }
}

TEST(TextPrimitivesTest, BytesSpacesAndZeroBytes) {
    // The length counts bytes, not characters: "靓号" is 6 bytes in UTF-8 and 4 in GBK, and the two
    // ASCII letters add 2.
    EXPECT_EQ(text_bytes_length(program_text("靓号AB")), program_text("靓号").size() + 2);
    EXPECT_EQ(text_bytes_length(""), 0u);
    EXPECT_EQ(spaces_text(4), "    ");
    EXPECT_EQ(spaces_text(0), "");
    EXPECT_EQ(zero_bytes(3), std::string(3, '\0'));
    // bytes_to_text stops at the first zero byte, so a leading zero gives an empty text.
    EXPECT_EQ(bytes_to_text(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(bytes_to_text(std::string("\0ab", 3)), "");
    EXPECT_EQ(bytes_to_text("abc"), "abc");
}

TEST(HtmlEscape, WritesTheFiveMeaningfulCharactersAsEntities) {
    EXPECT_EQ(html_escape("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
    // Non-ASCII text passes through html_escape unchanged in either encoding.
    EXPECT_EQ(html_escape(program_text("靓号")), program_text("靓号"));
}

TEST(AsciiHelpers, TrimFoldAndCompareAsciiOnly) {
    EXPECT_EQ(trim_spaces(" \t\r\nab c\n"), "ab c");
    // The default set trims space, tab, CR and LF but not form feed. kHtmlSpaces adds form feed,
    // so the second call trims down to "a".
    EXPECT_EQ(trim_spaces("\f a \f"), "\f a \f");
    EXPECT_EQ(trim_spaces("\f a \f", kHtmlSpaces), "a");
    EXPECT_EQ(trim_spaces("  "), "");
    // Only ASCII bytes fold; the bytes of "Ä" are left as they are.
    EXPECT_EQ(lower_ascii("GBK-Ä"), "gbk-Ä");
    // UTF-16 units: only the ASCII letters fold; U+0141 and U+FF21 end in the byte of 'A'.
    EXPECT_EQ(lower_ascii(u'H'), u'h');
    EXPECT_EQ(lower_ascii(u'\u0141'), u'\u0141');
    EXPECT_EQ(lower_ascii(u'\uFF21'), u'\uFF21');
    // A text that differs only in length is not equal, even when one is a prefix of the other.
    EXPECT_TRUE(equals_ignoring_case("Charset", "cHARSET"));
    EXPECT_FALSE(equals_ignoring_case("charset", "charse"));
    EXPECT_TRUE(starts_with_ignoring_case("HTTPS://x", "https://"));
    // A text shorter than the prefix never starts with it.
    EXPECT_FALSE(starts_with_ignoring_case("http", "https://"));
    EXPECT_TRUE(all_decimal_digits("0123456789"));
    EXPECT_FALSE(all_decimal_digits("12a"));
}

}  // namespace
}  // namespace quavik
