// The character rules of GBK and the traps of a search in it: a match never starts or ends
// inside a double-byte character, and GBK trail bytes can be ASCII letters and brackets. The
// rows both encodings share are in tests/text/text_test.cpp.
#include <gtest/gtest.h>

#include "code_page_api.h"
#include "text/characters.h"
#include "text/text.h"

namespace quavik {
namespace {

// character_length(text, position) gives the bytes the character at position takes: 2 only for a
// lead byte followed by a valid trail byte, else 1. It never looks back, so position 1 of a
// two-byte character counts as one byte, and a position past the end gives 1.
TEST(GbkCharacterLength, DoubleByteCharactersAndStrayBytes) {
    // The rows follow code page 936's lead and trail byte rules, so under another ANSI code page
    // the test stops here.
    ASSERT_EQ(GetACP(), 936u) << "run the Windows tests under a Chinese locale (code page 936)";
    struct Case {
        const char* name;
        std::string text;
        std::size_t position;
        std::size_t expected;
    };
    // GBK trail bytes run 0x40 to 0x7E and 0x80 to 0xFE, so a space, a digit, 0x7F or 0xFF after a
    // lead byte leaves it a one-byte stray, while a letter or '[' completes the character.
    const Case cases[] = {
        {"ascii", "a", 0, 1},
        {"double byte", "\xD6\xD0", 0, 2},  // 中
        {"trail byte is a letter", "\xB0\x74", 0, 2},
        {"trail byte is '['", "\xB0\x5B", 0, 2},
        {"after a character", "a\xD6\xD0", 1, 2},
        {"inside a character", "\xD6\xD0", 1, 1},
        {"lead byte at the end", "a\xD6", 1, 1},
        {"lead byte before a space", "\xD6 ", 0, 1},
        {"lead byte before a digit",
         "\xD6"
         "1",
         0, 1},
        {"lead byte before 0x7F", "\xD6\x7F", 0, 1},
        {"lead byte before 0xFF", "\xD6\xFF", 0, 1},
        {"euro sign, a single byte", "\x80", 0, 1},
        {"byte that never leads",
         "\xFF"
         "a",
         0, 1},
        {"past the end", "ab", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(character_length(c.text, c.position), c.expected);
    }
}

// find_text gives the byte offset of the first match at or after start that begins and ends on
// character boundaries, or npos.
TEST(GbkFindText, MatchesOnlyOnCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
        std::size_t start;
        bool ignore_case;
        std::size_t expected;
    };
    // In "\xB0tt" the first 't' is the trail of \xB0, so the lone 't' is first found at 2; a lead
    // byte before a digit stands alone, so "1ab" starts at 1.
    const Case cases[] = {
        {"start inside a character", "中a中", "中", 1, false, 3},
        // The traps: the needle's bytes stand in the text, but across characters.
        {"letter as a trail byte", "\xB0tazep", "tazep", 0, false, npos},
        {"letter as a trail byte, ignoring case", "\xB0Tazep", "tazep", 0, true, npos},
        {"'[' as a trail byte", "\xB0[edition]", "[edition]", 0, false, npos},
        {"across a boundary", "中国", "\xD0\xB9", 0, false, npos},
        {"tail of a character", "中", "\xD0", 0, false, npos},
        {"the same letter after the character", "\xB0tt", "t", 0, false, 2},
        {"after a stray lead byte",
         "\xD6"
         "1ab",
         "1ab", 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_text(c.text, c.needle, c.start, c.ignore_case), c.expected);
    }
}

// Only the 't' after the two-byte character becomes 'x'; bytes spanning two characters are left
// alone.
TEST(GbkReplaceText, ReplacesWholeCharactersOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::string from;
        std::string to;
        std::string expected;
    };
    const Case cases[] = {
        {"letter as a trail byte", "\xB0tt", "t", "x", "\xB0tx"},
        {"across a boundary", "中国", "\xD0\xB9", "x", "中国"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replace_text(c.text, c.from, c.to), c.expected);
    }
}

// Each stray byte becomes '?' and the byte after it is kept, so "A\x81" "1" gives "A?1".
TEST(GbkQuoteForDisplay, KeepsCharactersAndMarksStrayBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"double-byte characters", "靓号", "靓号"},
        {"lead byte at the end", "A\x81", "A?"},
        {"lead byte before a digit",
         "A\x81"
         "1",
         "A?1"},
        {"byte that never leads", "A\xFF", "A?"},
        {"cut after four characters", "靓靓靓靓靓", "靓靓靓靓…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit 4 counts characters, not bytes: five characters keep four and gain the
        // ellipsis.
        EXPECT_EQ(quote_for_display(c.text, 4), c.expected);
    }
}

}  // namespace
}  // namespace quavik
