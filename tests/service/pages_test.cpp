/*
 * Tests the HTML page builders without a running service. Each test builds a `Stock` with
 * `read_stock` from CSV text, or uses the shared `kStock`. It passes a `Stock` and `QueryParams`
 * to `number_search_page`, or a status and path to `error_page` and `not_found_page`, then
 * searches the returned `PageAnswer` HTML for exact fragments. The checks cover order by price,
 * pattern highlighting, paging with wrap-around, the empty-type message, the sample notice, and
 * 400 refusals. For refusals they check that the offending key is named and the quoted value is
 * escaped and bounded. Every page must also ask for the IE=edge mode and avoid the listed modern
 * CSS.
 */
#include "pages.h"

#include <gtest/gtest.h>

#include <string>

#include "stock_reader.h"

namespace quavik {
namespace {

// Each of the three keys appears exactly once, so a test that wants a duplicate or an extra key
// adds it to the returned map with `emplace`.
QueryParams search_params(std::string province, std::string city, std::string pattern) {
    return {{"shengfenid", std::move(province)},
            {"shiquid", std::move(city)},
            {"lh", std::move(pattern)}};
}

// The fixed header row makes every given line a data row. Expecting zero refused rows means a
// mistyped fixture row fails the test here instead of quietly leaving a smaller stock. `sample`
// marks the stock as the bundled sample, which changes what each page says.
std::shared_ptr<const Stock> stock_of(const std::string& rows, bool sample = false) {
    const StockLoad load = read_stock("number,province,city,price,note\n" + rows, sample);
    EXPECT_EQ(load.rows_refused(), 0u);
    return load.stock;
}

// Two numbers of city 101 with notes (one with markup), one of city 102.
const std::shared_ptr<const Stock> kStock = stock_of(
    "13812348888,10,101,1880,含话费100元\n"
    "13812341111,10,101,99.5,<b>可过户</b>\n"
    "13912340000,10,102,60,\n");

// The 99.5 row comes second in `kStock` yet must be listed first, so the order comes from price,
// not from the file. Prices show two decimals only when the value has a fraction: 99.5 becomes
// ¥99.50 and 1880 stays ¥1880. The note's markup appears escaped inside the number's span.
TEST(NumberSearchPage, ListsTheCitysNumbersCheapestFirstWithPatternPriceAndNote) {
    const PageAnswer answer = number_search_page(search_params("10", "101", "AAAA"), *kStock);
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(answer.html.find("<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>"),
              std::string::npos);
    // The count is 2 because 13912340000 belongs to city 102, which was not asked for.
    EXPECT_NE(answer.html.find("共 2 个号码可选"), std::string::npos);
    const std::size_t first = answer.html.find(
        "<span class=\"num\">1381234<b class=\"hit\">1111</b><span class=\"note\">"
        "&lt;b&gt;可过户&lt;/b&gt;</span></span><span class=\"price\">¥99.50</span>");
    const std::size_t second = answer.html.find(
        "<span class=\"num\">1381234<b class=\"hit\">8888</b><span class=\"note\">含话费100元"
        "</span></span><span class=\"price\">¥1880</span>");
    EXPECT_NE(first, std::string::npos) << answer.html;
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(answer.html.find("13912340000"), std::string::npos);  // another city's
    EXPECT_EQ(answer.html.find("换一批"), std::string::npos);       // one page only
    // On the AA page the same numbers show their last two digits as the pattern.
    const PageAnswer aa = number_search_page(search_params("10", "101", "AA"), *kStock);
    // For AA the highlight covers only the last two digits: 13812341111 shows as 138123411
    // followed by a highlighted 11.
    EXPECT_NE(aa.html.find("138123411<b class=\"hit\">11</b>"), std::string::npos);
}

// The sample's numbers are made up: every page of the sample says so first thing under its
// heading, before the pattern links and the numbers, not only in the footer. A page of the
// operator's stock does not.
TEST(NumberSearchPage, SaysFirstThatTheNumbersAreASampleExactlyForTheSample) {
    // Only the start of the notice is matched, so its wording after this prefix may change without
    // failing the test.
    const std::string notice =
        "<p class=\"notice\"><strong>样例数据：</strong>"
        "本页号码是为演示生成的样例，不是运营商的实时库存";
    const std::shared_ptr<const Stock> sample = stock_of("13812348888,10,101,1880,\n", true);
    for (const char* type : {"AAAA", "AA", "ABCDE"}) {
        SCOPED_TRACE(type);
        const PageAnswer answer = number_search_page(search_params("10", "101", type), *sample);
        ASSERT_EQ(answer.status, 200);
        const std::size_t main = answer.html.find("<main>\n");
        ASSERT_NE(main, std::string::npos);
        // Adding 7 skips the seven bytes of "<main>\n", so the notice must be the very first thing
        // inside main.
        EXPECT_EQ(answer.html.find(notice), main + 7) << answer.html.substr(main, 400);
        EXPECT_LT(answer.html.find(notice), answer.html.find("<nav>"));
        // The operator's stock must not contain the word anywhere on the page, footer included.
        EXPECT_EQ(number_search_page(search_params("10", "101", type), *kStock).html.find("样例"),
                  std::string::npos);
    }
}

TEST(NumberSearchPage, ShowsAPageAtATimeAndTheNextBatchWrapsRound) {
    std::string rows;
    // For i from 10 to 34 each number is "1380000", then i, then "11": eleven digits ending in 11,
    // so all 25 are of type AA, and each price is i.
    for (int i = 10; i < 35; ++i) {  // 25 numbers: pages of 12, 12 and 1
        rows += "1380000" + std::to_string(i) + "11,10,101," + std::to_string(i) + ",\n";
    }
    const std::shared_ptr<const Stock> stock = stock_of(rows);
    struct Row {
        const char* name;
        std::string page;  // "" for none
        std::string shown;
        std::string next;
        std::size_t cards;
    };
    // With 12 cards per page, 25 numbers give pages of 12, 12 and 1. On the last page the
    // next-batch link has no page key, so it leads back to page 1. A page past the end, such as 4,
    // is shown as page 1.
    const Row rows_of_pages[] = {
        {"no page key", "", "第 1 / 3 批", "lh=AA&amp;page=2\">换一批</a>", 12},
        {"second", "2", "第 2 / 3 批", "lh=AA&amp;page=3\">换一批</a>", 12},
        {"last", "3", "第 3 / 3 批", "lh=AA\">换一批</a>", 1},
        {"past the last wraps", "4", "第 1 / 3 批", "lh=AA&amp;page=2\">换一批</a>", 12},
    };
    for (const Row& row : rows_of_pages) {
        SCOPED_TRACE(row.name);
        QueryParams params = search_params("10", "101", "AA");
        if (!row.page.empty()) {
            params.emplace("page", row.page);
        }
        const PageAnswer answer = number_search_page(params, *stock);
        ASSERT_EQ(answer.status, 200);
        EXPECT_NE(answer.html.find("共 25 个号码可选"), std::string::npos);
        // The ampersands in the link are HTML-escaped as &amp; because they sit inside an href
        // attribute.
        EXPECT_NE(answer.html.find(row.shown +
                                   " <a href=\"/num.php?shengfenid=10&amp;shiquid=101"
                                   "&amp;" +
                                   row.next),
                  std::string::npos)
            << answer.html;
        std::size_t cards = 0;
        // Every `<li>` occurrence is counted as one number card, which assumes the page has no
        // other list items.
        for (std::size_t at = answer.html.find("<li>"); at != std::string::npos;
             at = answer.html.find("<li>", at + 1)) {
            ++cards;
        }
        EXPECT_EQ(cards, row.cards);
    }
}

TEST(NumberSearchPage, SaysInWordsWhenTheCityHasNoNumberOfTheType) {
    // City 101 holds 8888 and 1111, so the page links to the types it does have, AAAA, AAA and AA,
    // and to no others.
    const PageAnswer none = number_search_page(search_params("10", "101", "ABAB"), *kStock);
    ASSERT_EQ(none.status, 200);
    EXPECT_NE(
        none.html.find("<p class=\"empty\">呼和浩特暂无 ABAB 类型的号码。该地区有号码的类型："
                       " <a href=\"/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AAAA\">"
                       "AAAA</a> <a href=\"/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AAA\">"
                       "AAA</a> <a href=\"/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AA\">"
                       "AA</a></p>"),
        std::string::npos)
        << none.html;
    // With nothing to list, the numbers list element is left out entirely, not rendered empty.
    EXPECT_EQ(none.html.find("<ul class=\"numbers\">"), std::string::npos);
    // City 106 has no rows in `kStock`, so the message says the area has no numbers at all instead
    // of listing other types.
    const PageAnswer empty_city = number_search_page(search_params("10", "106", "AA"), *kStock);
    EXPECT_NE(empty_city.html.find("乌海暂无 AA 类型的号码。该地区目前没有任何号码。"),
              std::string::npos);
}

TEST(NumberSearchPage, RefusesWrongParametersNamingTheKey) {
    // Only the page key is added to an otherwise valid search, so the refusal can come from
    // nothing but that key.
    const auto with_page = [](std::string page) {
        QueryParams params = search_params("10", "101", "AAAA");
        params.emplace("page", std::move(page));
        return params;
    };
    struct Row {
        const char* name;
        QueryParams params;
        std::string message;  // shown on the page, HTML-escaped
    };
    const Row rows[] = {
        {"no parameters", {}, "缺少参数 shengfenid：应为省份ID"},
        {"no city", {{"shengfenid", "10"}, {"lh", "AAAA"}}, "缺少参数 shiquid：应为市区ID"},
        {"no pattern", {{"shengfenid", "10"}, {"shiquid", "101"}}, "缺少参数 lh：应为靓号类型"},
        {"empty province", search_params("", "101", "AAAA"), "参数 shengfenid 为空"},
        {"repeated key",
         {{"shengfenid", "10"}, {"shiquid", "101"}, {"shiquid", "102"}, {"lh", "AAAA"}},
         "参数 shiquid 出现了 2 次"},
        {"province not two digits", search_params("010", "101", "AAAA"),
         "参数 shengfenid 无效：“010”不是省份ID"},
        {"unknown province", search_params("12", "101", "AAAA"),
         "参数 shengfenid 无效：省份ID 12 不存在"},
        {"unknown city", search_params("10", "999", "AAAA"),
         "参数 shiquid 无效：市区ID 999 不存在"},
        {"city of another province", search_params("11", "101", "AAAA"),
         "参数 shiquid 无效：市区ID 101 属于内蒙古地区，不属于省份ID 11（北京地区）"},
        {"lower-case pattern", search_params("10", "101", "aaaa"),
         "参数 lh 无效：“aaaa”不是靓号类型"},
        {"markup is escaped", search_params("10", "101", "<script>x</script>"),
         "“&lt;script&gt;x&lt;/script&gt;”"},
        {"long value cut", search_params("10", "101", std::string(10000, 'A')),
         "“" + std::string(32, 'A') + "…”"},
        {"control bytes", search_params("10", "101", std::string("A\r\nB\0", 5)), "“A??B?”"},
        {"right-to-left override",
         search_params("10", "101",
                       "\xE2\x80\xAE"
                       "AAAA"),
         "“?AAAA”"},
        {"page 0", with_page("0"), "参数 page 无效：“0”不是页码"},
        {"page not a number", with_page("x"), "参数 page 无效：“x”不是页码"},
        {"page too large", with_page("1234567"), "参数 page 无效"},
        {"page with a leading zero", with_page("02"), "参数 page 无效"},
        {"page given twice",
         [&] {
             // `emplace` on the multimap keeps both entries, so the key is present twice even
             // though the values are equal.
             QueryParams p = with_page("1");
             p.emplace("page", "1");
             return p;
         }(),
         "参数 page 出现了 2 次"},
        {"province with a zero-width space",
         search_params("1\xE2\x80\x8B"
                       "0",
                       "101", "AAAA"),
         "“1?0”"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageAnswer answer = number_search_page(row.params, *kStock);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(answer.html.find(row.message), std::string::npos) << answer.html;
        // No `<script` may appear even when the value holds one, and the page stays under 8000
        // bytes even for a 10000-byte value.
        EXPECT_EQ(answer.html.find("<script"), std::string::npos);
        EXPECT_LT(answer.html.size(), 8000u);
        EXPECT_NE(answer.html.find("<meta charset=\"utf-8\">"), std::string::npos);
    }
}

// Every page the service makes asks the Windows browser control for its newest mode before
// anything else in <head>, and lays out without what that control lacks.
TEST(ServicePages, AskForTheNewestEngineAndAvoidGridFlexAndCustomProperties) {
    struct Row {
        const char* name;
        PageAnswer answer;
    };
    const Row rows[] = {
        {"numbers", number_search_page(search_params("10", "101", "AAAA"), *kStock)},
        {"bad search", number_search_page({}, *kStock)},
        {"not found", not_found_page("/x")},
        {"refusal", error_page(405, "/num.php")},
        {"busy", busy_page()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& html = row.answer.html;
        // The meta element must come immediately after "<head>\n", before any other head content.
        EXPECT_NE(html.find("<head>\n<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"),
                  std::string::npos)
            << html.substr(0, 300);
        // These are plain substring searches over the whole page, so text in the content
        // containing one of these words would also fail the test.
        for (const char* modern : {"grid", "flex", "var(--", "@supports"}) {
            EXPECT_EQ(html.find(modern), std::string::npos) << modern;
        }
    }
}

// The quoted path is cut like the search values: "/" plus 31 characters, then an ellipsis. With an
// empty path, the sentence drops the quoted part and just names the request.
TEST(ErrorPage, NamesTheStatusAndQuotesThePathBounded) {
    struct Row {
        const char* name;
        int status;
        std::string path;
        std::string message;
    };
    const Row rows[] = {
        {"method", 405, "/num.php",
         "无法处理对 /num.php 的请求（HTTP 405）：本服务只接受 GET 和 HEAD 请求"},
        {"body", 413, "/num.php", "（HTTP 413）：请求正文过长"},
        {"long path", 414, "/" + std::string(9000, 'a'),
         "无法处理对 /" + std::string(31, 'a') + "… 的请求（HTTP 414）：请求地址过长"},
        {"no path", 408, "", "无法处理该请求（HTTP 408）：请求没有在限定时间内发完"},
        {"markup in the path", 400, "/<b>", "无法处理对 /&lt;b&gt; 的请求"},
        {"not found", 404, "/x", "找不到页面 /x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageAnswer answer = error_page(row.status, row.path);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_NE(answer.html.find(row.message), std::string::npos) << answer.html;
        EXPECT_LT(answer.html.size(), 8000u);
    }
}

// The path is quoted escaped, so no `<img` tag can reach the page.
TEST(NotFoundPage, EscapesThePath) {
    const PageAnswer answer = not_found_page("/<img src=x onerror=alert(1)>");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.html.find("<img"), std::string::npos);
    EXPECT_NE(answer.html.find("找不到页面 /&lt;img"), std::string::npos);
}

}  // namespace
}  // namespace quavik
