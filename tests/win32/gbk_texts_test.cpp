// The program's texts in GBK, where cases written for the UTF-8 build count bytes or take the
// literals for UTF-8: update pages in other code pages and the cut of a long description.
#include <gtest/gtest.h>

#include <string>

#include "code_page_api.h"
#include "text/code_page.h"
#include "update/update_check.h"
#include "update/update_page.h"

namespace quavik {
namespace {

// Re-encodes program text into another code page; a failed conversion gives an empty string, so
// callers that need the bytes check for emptiness.
std::string to_code_page(std::string_view program_text, UINT code_page) {
    return convert_code_page(program_text, kProgramCodePage, code_page).value_or("");
}

// One page in four encodings: parse_update_page must find the same three fields in each, whether
// the code page comes from the header, a meta tag, a byte-order mark or, with none of these, GBK.
TEST(GbkUpdatePage, ConvertsEveryDeclaredCodePageToProgramText) {
    const std::string program_page =
        "<html>tazep[edition]=2.0[/edition][downloadURL]=http://update.test/d.zip"
        "[/downloadURL][explain]=修复：号码列表“显示”问题[/explain] var sogou_ad_width=360</html>";
    const UpdateFields fields{"2.0", "http://update.test/d.zip", "修复：号码列表“显示”问题"};
    struct Case {
        const char* name;
        std::string content_type;
        std::string bytes;
    };
    // Converted once for three cases and checked first, so a failed conversion stops the test here
    // instead of showing up as three failed parses.
    const std::string utf8_page = to_code_page(program_page, kCodePageUtf8);
    ASSERT_FALSE(utf8_page.empty());
    const Case cases[] = {
        {"GBK page, nothing declared", "", to_code_page(program_page, kCodePageGbk)},
        {"UTF-8 page, declared in the header", "text/html; charset=utf-8", utf8_page},
        {"UTF-8 page, declared by meta", "", "<meta charset=\"utf-8\">" + utf8_page},
        {"UTF-8 page with a byte-order mark", "", "\xEF\xBB\xBF" + utf8_page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(parse_update_page(c.bytes, c.content_type, &error), fields) << error;
    }
}

TEST(GbkUpdatePage, ConvertsAGb18030Page) {
    // 54936 is the Windows code page for GB18030; IsValidCodePage tells whether this system has it
    // installed.
    if (!IsValidCodePage(54936)) {
        GTEST_SKIP() << "this system has no GB18030 code page (Wine 8 has none)";
    }
    const std::string program_page =
        "tazep[edition]=2.0[/edition][downloadURL]=http://update.test/d.zip[/downloadURL]"
        "[explain]=修复[/explain] var sogou_ad_width=360";
    std::string error;
    EXPECT_EQ(
        parse_update_page(to_code_page(program_page, 54936), "text/html; charset=gb18030", &error),
        (UpdateFields{"2.0", "http://update.test/d.zip", "修复"}))
        << error;
}

// The header declares UTF-8 but the body carries bytes that are invalid in it: the parse must fail
// outright, with an error containing "无效".
TEST(GbkUpdatePage, InvalidBytesOfTheDeclaredCodePageFail) {
    std::string error;
    EXPECT_EQ(parse_update_page("tazep\xC3\x28[edition]=2.0[/edition] var sogou_ad_width=360",
                                "text/html; charset=utf-8", &error),
              std::nullopt);
    EXPECT_NE(error.find("无效"), std::string::npos) << error;
}

// If kMaxExplainShown were 10, "xx" plus four two-byte characters would fill it exactly; the
// assertion needs an even limit for the loop to land on it, and a text of exactly that size is
// shown whole.
TEST(GbkUpdateTexts, LongDescriptionIsCutBetweenDoubleByteCharacters) {
    std::string at_limit = "xx";
    while (at_limit.size() < kMaxExplainShown) {
        at_limit += "新";  // two bytes in GBK
    }
    ASSERT_EQ(at_limit.size(), kMaxExplainShown);
    EXPECT_EQ(update_offer_text("2.0", at_limit),
              "发现新版本：2.0\r\n\r\n" + at_limit + "\r\n\r\n是否下载更新？");
    // "xxx", then double-byte characters: the last whole one ends a byte before the limit.
    const std::string over_limit = "x" + at_limit;
    // With a limit of 10, "xxx" plus four characters is 11 bytes and the last character spans
    // bytes 10 and 11, so the cut keeps 9 bytes and adds the ellipsis.
    EXPECT_EQ(update_offer_text("2.0", over_limit), "发现新版本：2.0\r\n\r\n" +
                                                        over_limit.substr(0, kMaxExplainShown - 1) +
                                                        "……\r\n\r\n是否下载更新？");
}

}  // namespace
}  // namespace quavik
