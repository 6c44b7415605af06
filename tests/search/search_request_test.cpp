/*
 * Tests the search input path: building the query URL, parsing ids, and validating and normalising
 * the province, city and pattern boxes. Built URLs are split again by a local helper to show that
 * each value stays inside its own query part. validate_search_input returns a variant that holds
 * either a normalised SearchRequest or a SearchRefusal naming the box to correct and a message.
 * The refusal tests also fix the check order (province, city, pattern) and how odd values are
 * quoted in messages.
 */
#include "search/search_request.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quavik {
namespace {

// The query of a URL split at '&' into "key=value" parts; the fragment, if any, kept apart.
struct SplitUrl {
    std::string before_query;
    std::vector<std::string> parts;
    bool has_fragment = false;
};

// Splits at the first '?', then at every '&'; no query or an empty query yields one empty part.
// The fragment check scans the whole URL. For "h?a=1&b=2" it gives "h" and {"a=1", "b=2"}.
SplitUrl split_url(const std::string& url) {
    SplitUrl split;
    split.has_fragment = url.find('#') != std::string::npos;
    const std::size_t question = url.find('?');
    split.before_query = url.substr(0, question);
    std::string query = question == std::string::npos ? "" : url.substr(question + 1);
    std::size_t start = 0;
    // When no '&' is left, amp is npos, so substr takes the rest of the query and the loop breaks
    // after pushing it.
    for (std::size_t amp = query.find('&');; amp = query.find('&', start)) {
        split.parts.push_back(query.substr(start, amp - start));
        if (amp == std::string::npos) {
            break;
        }
        start = amp + 1;
    }
    return split;
}

// Every byte outside the unreserved set and "-._~" becomes %XX in upper-case hex, one byte at a
// time. So '&', '=', '#', '%' and '/' cannot change the URL's shape: "10&lh=X" becomes
// "10%26lh%3DX", and each UTF-8 byte of a CJK character is encoded separately.
TEST(BuildSearchUrl, EncodesEveryValueSoNoKeyOrFragmentCanBeAdded) {
    struct Row {
        const char* name;
        std::string_view province, city, pattern;
        std::string_view expected_query;  // after "?"
    };
    const Row rows[] = {
        {"plain values", "10", "101", "AAAA", "shengfenid=10&shiquid=101&lh=AAAA"},
        {"ampersand adds no key", "10&lh=X", "101", "AAAA",
         "shengfenid=10%26lh%3DX&shiquid=101&lh=AAAA"},
        {"hash adds no fragment", "10", "101#top", "AAAA",
         "shengfenid=10&shiquid=101%23top&lh=AAAA"},
        {"percent is encoded itself", "10", "101", "%41A", "shengfenid=10&shiquid=101&lh=%2541A"},
        {"space and plus", " 1+0", "101", "AAAA", "shengfenid=%201%2B0&shiquid=101&lh=AAAA"},
        {"slash and question mark", "10", "1/0?1", "AAAA",
         "shengfenid=10&shiquid=1%2F0%3F1&lh=AAAA"},
        {"CJK bytes as they are", "10", "101", "\xE9\x9D\x93",
         "shengfenid=10&shiquid=101&lh=%E9%9D%93"},
        {"high and control bytes", std::string_view("\x00\x7F\xFF", 3), "101", "AAAA",
         "shengfenid=%00%7F%FF&shiquid=101&lh=AAAA"},
        {"unreserved marks stay", "-._~", "101", "AAAA", "shengfenid=-._~&shiquid=101&lh=AAAA"},
        {"empty values", "", "", "", "shengfenid=&shiquid=&lh="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string url =
            build_search_url("num.test:8080", row.province, row.city, row.pattern);
        EXPECT_EQ(url, "http://num.test:8080/num.php?" + std::string(row.expected_query));
        const SplitUrl split = split_url(url);
        EXPECT_EQ(split.before_query, "http://num.test:8080/num.php");
        EXPECT_FALSE(split.has_fragment);
        // Exactly three parts shows that no value added an '&', and the three prefixes show their
        // order.
        ASSERT_EQ(split.parts.size(), 3u);
        EXPECT_TRUE(split.parts[0].starts_with("shengfenid="));
        EXPECT_TRUE(split.parts[1].starts_with("shiquid="));
        EXPECT_TRUE(split.parts[2].starts_with("lh="));
    }
}

// A province id must be exactly two digits and a city id exactly three, neither starting with 0. A
// sign, a space, a letter or an exponent yields an empty result.
TEST(ParseIds, TakeTheWrittenFormOnly) {
    EXPECT_EQ(parse_province_id("10"), 10);
    EXPECT_EQ(parse_province_id("97"), 97);
    EXPECT_EQ(parse_city_id("996"), 996);
    for (std::string_view bad : {"", "1", "01", "100", "+1", "-1", "1a", " 10"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_province_id(bad));
    }
    for (std::string_view bad : {"", "10", "010", "1010", "+10", "1e2", "10 "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_city_id(bad));
    }
}

// ASCII spaces, tabs, CR/LF and the ideographic space are trimmed from both ends, and the pattern
// is upper-cased. The rows with 720, 740 and 951 show that a city is accepted under the province
// that lists it, whatever its leading digits.
TEST(ValidateSearchInput, AcceptsAndNormalisesValidValues) {
    struct Row {
        const char* name;
        std::string_view province, city, pattern;
        SearchRequest expected;
    };
    const Row rows[] = {
        {"plain", "10", "101", "AAAA", {"10", "101", "AAAA"}},
        {"lower case with spaces", " 10 ", "\t101", "  aaaa  ", {"10", "101", "AAAA"}},
        {"mixed case", "36", "360", "AbCdE", {"36", "360", "ABCDE"}},
        {"ideographic and line-end spaces", "　11　", "110\r\n", "　abab", {"11", "110", "ABAB"}},
        {"720 stands under 18", "18", "720", "AA", {"18", "720", "AA"}},
        {"740 stands under 75", "75", "740", "AABB", {"75", "740", "AABB"}},
        {"951 stands under 89", "89", "951", "ABC", {"89", "951", "ABC"}},
        {"last province and city", "97", "995", "AAAAA", {"97", "995", "AAAAA"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchInputCheck check = validate_search_input(row.province, row.city, row.pattern);
        const auto* request = std::get_if<SearchRequest>(&check);
        // The streamed message is evaluated only when the assertion fails, that is when the
        // variant holds a refusal, so std::get cannot throw here.
        ASSERT_NE(request, nullptr) << std::get<SearchRefusal>(check).message;
        EXPECT_EQ(*request, row.expected);
    }
}

// Only the first failing box is reported, in the order province, city, pattern, and a value of
// spaces only counts as empty. The non-digit check comes before the form check, so "+10" and
// full-width digits get the non-digit message. A city under the wrong province names both regions.
TEST(ValidateSearchInput, RefusesWithTheBoxToCorrectAndAClearMessage) {
    struct Row {
        const char* name;
        std::string_view province, city, pattern;
        SearchField field;
        std::string_view message;  // the whole message, or a part of it with `whole` false
        bool whole;
    };
    const Row rows[] = {
        {"empty province", "", "101", "AAAA", SearchField::Province,
         "请在“省份id”框中输入省份ID，例如 10。", true},
        {"spaces only count as empty", " 　\t", "101", "AAAA", SearchField::Province,
         "请在“省份id”框中输入省份ID，例如 10。", true},
        {"empty city", "10", "", "AAAA", SearchField::City,
         "请在“市区id”框中输入市区ID，例如 101。", true},
        {"empty pattern", "10", "101", "", SearchField::Pattern,
         "请在“靓号类型”框中输入靓号类型，例如 AAAA。", true},
        {"province with letters", "1O", "101", "AAAA", SearchField::Province,
         "“省份id”框中的“1O”含有数字以外的字符。省份ID是两位半角数字，例如 10。", true},
        {"full-width digits", "１０", "101", "AAAA", SearchField::Province, "含有数字以外的字符",
         false},
        {"province with leading zero", "010", "101", "AAAA", SearchField::Province,
         "“省份id”框中的“010”不是省份ID：省份ID是两位数字，不以 0 开头，例如 10。", true},
        {"one-digit province", "9", "101", "AAAA", SearchField::Province, "不是省份ID", false},
        {"signed province", "+10", "101", "AAAA", SearchField::Province, "含有数字以外的字符",
         false},
        {"unknown province", "12", "101", "AAAA", SearchField::Province,
         "省份ID 12 不存在。请在参考文本中查找省份ID，例如 10。", true},
        {"city with inner space", "10", "10 1", "AAAA", SearchField::City,
         "“市区id”框中的“10 1”含有数字以外的字符。市区ID是三位半角数字，例如 101。", true},
        {"city with leading zero", "10", "0101", "AAAA", SearchField::City,
         "“市区id”框中的“0101”不是市区ID：市区ID是三位数字，不以 0 开头，例如 101。", true},
        {"unknown city", "10", "999", "AAAA", SearchField::City,
         "市区ID 999 不存在。请在参考文本中省份ID 10（内蒙古地区）下面查找市区ID。", true},
        {"city of another province", "11", "101", "AAAA", SearchField::City,
         "市区ID 101 属于内蒙古地区，不属于省份ID "
         "11（北京地区）。请在参考文本中该省份下面查找市区ID。",
         true},
        {"720 is not under 71", "71", "720", "AAAA", SearchField::City,
         "市区ID 720 属于河北地区，不属于省份ID 71", false},
        {"740 is not under 74", "74", "740", "AAAA", SearchField::City, "市区ID 740 属于江西地区",
         false},
        {"951 is not under 97", "97", "951", "AAAA", SearchField::City, "市区ID 951 属于新疆地区",
         false},
        {"unknown pattern", "10", "101", "abcf", SearchField::Pattern,
         "“靓号类型”框中的“abcf”不是靓号类型。靓号类型只能输入：AAAAA,AAAA,AAA,AA,ABC,ABCD,"
         "ABCDE,AABB,ABAB。",
         true},
        {"pattern with a fragment", "10", "101", "AAAA#x", SearchField::Pattern,
         "“AAAA#x”不是靓号类型", false},
        {"pattern with an extra key", "10", "101", "AAAA&lh=AA", SearchField::Pattern,
         "不是靓号类型", false},
        {"pattern in CJK", "10", "101", "靓号", SearchField::Pattern, "“靓号”不是靓号类型", false},
        {"province checked before city and pattern", "", "x", "x", SearchField::Province, "省份id",
         false},
        {"city checked before pattern", "10", "", "x", SearchField::City, "市区id", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchInputCheck check = validate_search_input(row.province, row.city, row.pattern);
        const auto* refusal = std::get_if<SearchRefusal>(&check);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->field, row.field);
        if (row.whole) {
            EXPECT_EQ(refusal->message, row.message);
        } else {
            // Rows with whole false only need their text to occur somewhere in the message.
            EXPECT_NE(refusal->message.find(row.message), std::string::npos) << refusal->message;
        }
    }
}

// Control bytes and NUL are shown as '?'. Values longer than 16 characters are cut with an
// ellipsis, counting characters so a CJK value is not cut inside a character. Even a 5000-byte
// value keeps the message under 300 bytes.
TEST(ValidateSearchInput, QuotesOddInputSafelyAndShort) {
    struct Row {
        const char* name;
        std::string pattern;
        std::string_view quoted;  // how the message shows the value
    };
    const Row rows[] = {
        {"control characters",
         std::string("A\x01\x7F"
                     "B",
                     4),
         "“A??B”"},
        {"NUL byte", std::string("AA\0AA", 5), "“AA?AA”"},
        {"long value cut after 16 characters", std::string(5000, 'Z'), "“ZZZZZZZZZZZZZZZZ…”"},
        {"long CJK value cut on a character", "靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓",
         "“靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓靓…”"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchInputCheck check = validate_search_input("10", "101", row.pattern);
        const auto* refusal = std::get_if<SearchRefusal>(&check);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->field, SearchField::Pattern);
        EXPECT_NE(refusal->message.find(row.quoted), std::string::npos) << refusal->message;
        EXPECT_LT(refusal->message.size(), 300u);
    }
}

}  // namespace
}  // namespace quavik
