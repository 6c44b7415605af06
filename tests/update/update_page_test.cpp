/*
 * Tests the update-page pipeline. It covers choosing the code page of fetched bytes, converting
 * them to program text, extracting the edition, download URL and explanation from the section
 * between the opening and closing texts, and building the update URL. Each table-driven test walks
 * a case array under SCOPED_TRACE, so a failure names its case. A case expects either exact fields
 * or an error reason containing a given substring. Helpers build well-formed pages in program text
 * and turn them into GBK bytes, and the published-page test checks a file on disk against the GBK
 * form of its UTF-8 source.
 */
#include "update/update_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "text/code_page.h"

namespace quavik {
namespace {

// Reads the file in binary mode so that line ends reach the byte comparison unchanged. A file that
// cannot be opened is recorded as a test failure and yields an empty string, so the calling test
// carries on.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// When a character has no GBK form, the test fails and the empty string comes back, so the case
// using it still runs and fails visibly rather than crashing.
std::string to_gbk(std::string_view program_text) {
    const std::optional<std::string> bytes =
        convert_code_page(program_text, kProgramCodePage, kCodePageGbk);
    EXPECT_TRUE(bytes.has_value()) << "not writable in GBK: " << program_text;
    return bytes.value_or(std::string());
}

// A well-formed section with the given field lines between its bounds.
std::string page_with(std::string_view fields) {
    // The newline after the opening text and the one before the closing script belong to the
    // section but to no value. For example, page_with("[edition]=1[/edition]") gives a value of
    // exactly "1".
    return "<html><body><pre>tazep\n" + std::string(fields) +
           "\n</pre><script>var sogou_ad_width=360;</script></body></html>";
}

// The three required fields in their plain form. Most cases embed this text and expect kPlain
// back.
constexpr std::string_view kThreeFields =
    "[edition]=2.0[/edition]\n"
    "[downloadURL]=http://update.test/download/q-2.0.zip[/downloadURL]\n"
    "[explain]=D[/explain]";

// ---------------------------------------------------------------------------------------------
// The update section of a page that is already program text.

struct SectionCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    std::string page;
    std::optional<UpdateFields> fields;  // nothing: the parse fails ...
    const char* reason;                  // ... with a reason that contains this
};

// Values are kept byte for byte, with #引号 turned into a double quote, and the fields may come in
// any order. Only text between the first opening text and the closing text after it is searched,
// and each structural fault has its own reason.
TEST(ParseUpdateSection, TakesTheFieldsOrSaysWhyNot) {
    // Brace order is edition, download URL, explanation, the member order of UpdateFields.
    const UpdateFields kPlain{"2.0", "http://update.test/download/q-2.0.zip", "D"};
    const SectionCase cases[] = {
        {"plain", page_with(kThreeFields), kPlain, ""},
        {"values keep spaces and line ends",
         page_with("[edition]= 2.0 [/edition][downloadURL]=u\r\n[/downloadURL]"
                   "[explain]=\r\n第一行\r\n 第二行 [/explain]"),
         UpdateFields{" 2.0 ", "u\r\n", "\r\n第一行\r\n 第二行 "}, ""},
        {"#引号 becomes a double quote in every value",
         page_with("[edition]=#引号2#引号[/edition][downloadURL]=a#引号b[/downloadURL]"
                   "[explain]=支持#引号AAAA#引号和#引号[/explain]"),
         UpdateFields{"\"2\"", "a\"b", "支持\"AAAA\"和\""}, ""},
        {"fields in any order",
         page_with("[explain]=D[/explain][downloadURL]=http://update.test/download/q-2.0.zip"
                   "[/downloadURL][edition]=2.0[/edition]"),
         kPlain, ""},
        {"empty values",
         page_with("[edition]=[/edition][downloadURL]=[/downloadURL][explain]=[/explain]"),
         UpdateFields{"", "", ""}, ""},
        {"markers outside the section are not looked at",
         "[edition]=9.9[/edition]" + page_with(kThreeFields) + "[explain]=late[/explain]", kPlain,
         ""},
        {"the first tazep opens the section, a later one is text",
         page_with("tazep " + std::string(kThreeFields) + " /tazep"), kPlain, ""},
        {"empty page", "", std::nullopt, "页面中没有更新信息"},
        {"no section", "<html>[edition]=2.0[/edition]</html>", std::nullopt, "页面中没有更新信息"},
        {"section never closed", "tazep " + std::string(kThreeFields), std::nullopt,
         "更新信息不完整"},
        {"closing text only before the opening one",
         "var sogou_ad_width=360 tazep " + std::string(kThreeFields), std::nullopt,
         "更新信息不完整"},
        {"bounds are case-sensitive",
         "TAZEP " + std::string(kThreeFields) + " var sogou_ad_width=360", std::nullopt,
         "页面中没有更新信息"},
        {"missing field", page_with("[edition]=2.0[/edition][explain]=D[/explain]"), std::nullopt,
         "缺少字段 [downloadURL]"},
        {"field only after the section",
         page_with("[edition]=2.0[/edition][downloadURL]=u[/downloadURL]") +
             "[explain]=D[/explain]",
         std::nullopt, "缺少字段 [explain]"},
        {"field cut by the end of the section",
         "tazep [edition]=2.0[/edition][downloadURL]=u[/downloadURL][explain]=D "
         "var sogou_ad_width=360 [/explain]",
         std::nullopt, "[explain] 没有结束标记"},
        {"markers are case-sensitive",
         page_with("[Edition]=2.0[/Edition][downloadURL]=u[/downloadURL][explain]=D[/explain]"),
         std::nullopt, "缺少字段 [edition]"},
        {"closing marker before the opening one",
         page_with("[/edition]2.0[edition]=[downloadURL]=u[/downloadURL][explain]=D[/explain]"),
         std::nullopt, "[edition] 的结束标记在开始标记之前"},
        {"opening marker twice",
         page_with("[edition]=2.0[/edition][edition]=3.0[downloadURL]=u[/downloadURL]"
                   "[explain]=D[/explain]"),
         std::nullopt, "[edition] 出现了多次"},
        {"whole field twice", page_with(std::string(kThreeFields) + "[explain]=E[/explain]"),
         std::nullopt, "[explain] 出现了多次"},
        {"closing marker twice",
         page_with("[edition]=2.0[/edition][/edition][downloadURL]=u[/downloadURL]"
                   "[explain]=D[/explain]"),
         std::nullopt, "[edition] 出现了多次"},
        {"a field inside another",
         page_with("[explain]=D [edition]=2.0[/edition] E[/explain][downloadURL]=u[/downloadURL]"),
         std::nullopt, "交叠"},
        {"fields that overlap",
         page_with("[edition]=2.0[explain]=D[/edition][/explain][downloadURL]=u[/downloadURL]"),
         std::nullopt, "交叠"},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pre-filling the reason lets the loop prove that a successful parse never writes to it.
        std::string error = "stale";
        const std::optional<UpdateFields> fields = parse_update_section(c.page, &error);
        // Comparing the optionals checks presence and, when both are present, every field.
        EXPECT_EQ(fields, c.fields);
        if (c.fields) {
            EXPECT_EQ(error, "stale") << "a successful parse leaves the reason alone";
        } else {
            // Only a substring is required, so a reason may add context such as the field name
            // around it.
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Which code page the page is read in.

struct CharsetCase {
    const char* name;
    std::string content_type;
    std::string bytes;
    // A GBK default is 936, GB18030 is 54936 and UTF-8 is 65001, the Windows code page
    // identifiers.
    std::optional<CodePage> code_page;  // nothing: refused ...
    const char* reason;                 // ... with a reason that contains this
};

// The cases expect a UTF-8 byte-order mark to beat a header charset, and a header charset to beat
// a meta tag. GBK is the fallback when nothing usable is declared. Charset names match without
// regard to case, and quotes and spaces around '=' are accepted.
TEST(PageCodePage, FollowsTheDeclarationOrDefaultsToGbk) {
    // "<html>" plus these 1100 spaces puts the meta tag at byte 1106, past the first 1024 bytes
    // that are scanned.
    const std::string padding(1100, ' ');
    const CharsetCase cases[] = {
        {"nothing declared", "", "<html>tazep</html>", 936, ""},
        {"header without charset", "text/html", "<html></html>", 936, ""},
        {"header gbk", "text/html; charset=gbk", "", 936, ""},
        {"header GB2312, upper case", "text/html; charset=GB2312", "", 936, ""},
        {"header gb18030", "text/html;charset=gb18030", "", 54936, ""},
        {"header quoted utf-8", "text/html; charset=\"UTF-8\"", "", 65001, ""},
        {"header charset after another parameter", "text/html; q=1 ; Charset = utf-8", "", 65001,
         ""},
        {"meta charset", "", "<html><head><meta charset=\"utf-8\">", 65001, ""},
        {"meta charset without quotes", "text/html", "<META CHARSET=utf8>", 65001, ""},
        {"meta http-equiv", "",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />", 936, ""},
        {"header wins over meta", "text/html; charset=utf-8", "<meta charset=\"gbk\">", 65001, ""},
        {"UTF-8 byte-order mark wins over everything", "text/html; charset=gbk",
         "\xEF\xBB\xBF<meta charset=gbk>", 65001, ""},
        {"meta beyond the first 1024 bytes is not seen", "",
         "<html>" + padding + "<meta charset=\"utf-8\">", 936, ""},
        {"a tag that only starts like meta", "", "<metadata charset=\"utf-8\">", 936, ""},
        {"meta without a charset value", "", "<meta charset=\"\"><meta charset=utf-8>", 65001, ""},
        {"unsupported header charset", "text/html; charset=iso-8859-1", "", std::nullopt,
         "字符集不受支持：iso-8859-1"},
        {"unsupported meta charset", "", "<meta charset=\"shift_jis\">", std::nullopt,
         "字符集不受支持：shift_jis"},
        {"UTF-16 byte-order mark", "", "\xFF\xFE<\0h\0", std::nullopt, "字符集不受支持"},
        {"a long charset name is not repeated", "text/html; charset=" + std::string(300, 'x'), "",
         std::nullopt, "字符集不受支持"},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The reason is passed as a pointer and is filled only on refusal.
        EXPECT_EQ(page_code_page(c.content_type, c.bytes, &error), c.code_page);
        if (!c.code_page) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // The 300-character charset case must still give a reason under 100 bytes, so an
            // overlong name is not echoed back whole.
            EXPECT_LT(error.size(), 100u) << "the reason stays short";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole pages: bytes as fetched to fields.

struct PageCase {
    const char* name;
    std::string content_type;
    std::string bytes;
    std::optional<UpdateFields> fields;
    const char* reason;
};

// The bytes are converted to program text before the section is searched, so markers are matched
// by character. A byte of a double-byte character that happens to look like '[' or 't' is
// therefore never taken as a marker.
TEST(ParseUpdatePage, ConvertsThePageBeforeSearchingIt) {
    const std::string utf8_page = page_with(
        "[edition]=2.0[/edition][downloadURL]=http://update.test/d.zip[/downloadURL]"
        "[explain]=修复：号码列表“显示”问题[/explain]");
    // Expected values are program text, so every encoding case must decode back to exactly these
    // bytes.
    const UpdateFields utf8_fields{"2.0", "http://update.test/d.zip", "修复：号码列表“显示”问题"};
    // A GBK character whose second byte is '[' (0xB0 0x5B, 癧) or 't' (0xB0 0x74, 皌): byte by
    // byte the marker seems to start inside it, character by character it does not.
    const std::string gbk_field_lines = "[downloadURL]=u[/downloadURL][explain]=D[/explain]";
    // A zero byte stops the page, so text after it is never seen. Undeclared UTF-8 bytes are read
    // as GBK and fail as invalid rather than giving wrong fields.
    const PageCase cases[] = {
        {"GBK page, nothing declared", "", to_gbk(utf8_page), utf8_fields, ""},
        {"GBK page, declared in the header", "text/html; charset=GBK", to_gbk(utf8_page),
         utf8_fields, ""},
        {"UTF-8 page, declared in the header", "text/html; charset=utf-8", utf8_page, utf8_fields,
         ""},
        {"UTF-8 page, declared by meta", "", "<meta charset=\"utf-8\">" + utf8_page, utf8_fields,
         ""},
        {"UTF-8 page with a byte-order mark", "", "\xEF\xBB\xBF" + utf8_page, utf8_fields, ""},
        {"GB18030 page", "text/html; charset=gb18030",
         convert_code_page(utf8_page, kProgramCodePage, 54936).value_or(""), utf8_fields, ""},
        {"a value ending in a character whose trail byte is '['", "",
         "tazep[edition]=2.0[/edition][downloadURL]=u[/downloadURL]"
         "[explain]=\xB0\x5B[/explain] var sogou_ad_width=360",
         UpdateFields{"2.0", "u", "癧"}, ""},
        {"'t' as a trail byte does not start the section", "",
         "\xB0tazep[edition]=2.0[/edition]" + gbk_field_lines + "var sogou_ad_width=360",
         std::nullopt, "页面中没有更新信息"},
        {"'[' as a trail byte does not open a field", "",
         "tazep\xB0[edition]=2.0[/edition]" + gbk_field_lines + "var sogou_ad_width=360",
         std::nullopt, "缺少字段 [edition]"},
        {"'[' as a trail byte does not close a field", "",
         "tazep[edition]=2.0\xB0[/edition]" + gbk_field_lines + "var sogou_ad_width=360",
         std::nullopt, "[edition] 没有结束标记"},
        {"invalid GBK bytes fail, they are no empty page", "",
         "tazep\xFF\xFF" + std::string(kThreeFields) + "var sogou_ad_width=360", std::nullopt,
         "无效"},
        {"a GBK page ending inside a character", "", to_gbk(utf8_page) + "\xB0", std::nullopt,
         "无效"},
        {"invalid UTF-8 in a UTF-8 page", "text/html; charset=utf-8",
         "tazep\xC3\x28" + std::string(kThreeFields) + "var sogou_ad_width=360", std::nullopt,
         "无效"},
        {"UTF-8 page read as GBK (undeclared) does not pass as fields", "", utf8_page, std::nullopt,
         "无效"},
        {"unsupported charset", "text/html; charset=koi8-r", utf8_page, std::nullopt,
         "字符集不受支持"},
        {"a zero byte ends the page", "text/html; charset=utf-8",
         "tazep" + std::string(kThreeFields) + std::string(1, '\0') + "var sogou_ad_width=360",
         std::nullopt, "更新信息不完整"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<UpdateFields> fields =
            parse_update_page(c.bytes, c.content_type, &error);
        // The reason is printed on a mismatch, which shows why an expected parse failed.
        EXPECT_EQ(fields, c.fields) << error;
        if (!c.fields) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// Where the program's own texts are GBK (the Windows build), the section is searched in GBK
// text directly: the text primitives must not match a marker inside a double-byte character.
TEST(ParseUpdateSection, GbkProgramTextIsSearchedByCharacter) {
    // Under UTF-8 program text, ASCII bytes never occur inside a multi-byte character, so this
    // check applies only to a GBK build.
    if (kProgramCodePage != kCodePageGbk) {
        GTEST_SKIP() << "program texts are not GBK in this build; UTF-8 never holds ASCII bytes "
                        "inside a character";
    }
    std::string error;
    // 0xB0 joins the following '[' into one character, so the first edition marker is not seen.
    // Only the field name is required in the reason.
    EXPECT_FALSE(parse_update_section(
        "tazep\xB0[edition]=2.0[/edition][downloadURL]=u[/downloadURL][explain]=D[/explain]"
        "var sogou_ad_width=360",
        &error));
    EXPECT_NE(error.find("[edition]"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The page we publish.

TEST(PublishedPage, IsTheGbkFormOfItsSourceAndSaysTheCurrentRelease) {
    // The directory prefixes are joined to the literals at compile time, so they must be
    // string-literal macros from the build.
    const std::string published = read_file(QUAVIK_SOURCE_DIR "/service/www/tazep.html");
    const std::string source = read_file(QUAVIK_TEST_DATA "/update/tazep.utf8.html");
    // An empty source could match an empty or missing published file, so it is rejected before the
    // comparison.
    ASSERT_FALSE(source.empty());
    // A failed conversion yields nullopt, which never equals the string read from disk.
    EXPECT_EQ(published, convert_code_page(source, kCodePageUtf8, kCodePageGbk))
        << "service/www/tazep.html is out of date: regenerate it from "
           "tests/data/update/tazep.utf8.html (see the note in tests/data/update/README)";

    // As the local service serves it, and as a server that sends no charset does.
    for (const char* content_type : {"text/html; charset=gbk", ""}) {
        // With an empty Content-Type, the page is read as GBK only through the default.
        SCOPED_TRACE(content_type);
        std::string error;
        const std::optional<UpdateFields> fields =
            parse_update_page(published, content_type, &error);
        ASSERT_TRUE(fields) << error;
        // The published page must announce this edition and a plain http download path.
        EXPECT_EQ(fields->edition, "1.0.0.0");
        EXPECT_TRUE(fields->download_url.starts_with("http://")) << fields->download_url;
        EXPECT_NE(fields->download_url.find("/download/"), std::string::npos);
        EXPECT_FALSE(fields->explain.empty());
    }
}

// Inputs kept from fuzzing (tests/data/update/*.bin): the first line is the Content-Type header,
// the rest the page. Each gives fields or a reason, never a crash.
TEST(ParseUpdatePage, KeptFuzzInputsGiveFieldsOrAReason) {
    // Counting the inputs makes an empty or misplaced data directory fail instead of passing with
    // nothing checked.
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUAVIK_TEST_DATA "/update")) {
        if (entry.path().extension() != ".bin") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++inputs;
        const std::string input = read_file(entry.path().string());
        // If the file has no newline, the whole file is the page and the Content-Type is empty. A
        // '\r' before the newline stays in the header text.
        const std::size_t line_end = input.find('\n');
        const std::string content_type =
            line_end == std::string::npos ? std::string() : input.substr(0, line_end);
        const std::string page = line_end == std::string::npos ? input : input.substr(line_end + 1);
        std::string error;
        // A successful parse is not checked further. A failed one must give a non-empty reason.
        if (!parse_update_page(page, content_type, &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_GT(inputs, 0) << "the seed inputs are missing";
}

TEST(UpdateUrl, IsTheFixedSchemeAndPathAroundTheHost) {
    // The host text, including any port, is placed unchanged between the scheme and the fixed
    // path.
    EXPECT_EQ(build_update_url("update.quavik.example"), "http://update.quavik.example/tazep");
    EXPECT_EQ(build_update_url("127.0.0.1:8080"), "http://127.0.0.1:8080/tazep");
}

}  // namespace
}  // namespace quavik
