#include "pages.h"

#include <gtest/gtest.h>

#include <string>

#include "number_inventory.h"

namespace quavik {
namespace {

QueryParams search_params(std::string province, std::string city, std::string pattern) {
    return {{"shengfenid", std::move(province)},
            {"shiquid", std::move(city)},
            {"lh", std::move(pattern)}};
}

TEST(NumberSearchPage, ListsTheCitysNumbersWithTheirPatternHighlighted) {
    const PageAnswer answer = number_search_page(search_params("10", "101", "AAAA"));
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(answer.html.find("<title>内蒙古地区 呼和浩特 - AAAA 靓号</title>"),
              std::string::npos);
    for (const InventoryNumber& entry : city_inventory(101, "AAAA")) {
        SCOPED_TRACE(entry.number);
        const std::string shown =
            entry.number.substr(0, 7) + "<b class=\"hit\">" + entry.number.substr(7) + "</b>";
        EXPECT_NE(answer.html.find(shown), std::string::npos);
    }
}

// The sample's numbers are made up: every result page says so first thing under its heading,
// before the pattern links and the numbers, not only in the footer.
TEST(NumberSearchPage, SaysFirstThatTheNumbersAreASample) {
    const std::string notice =
        "<p class=\"notice\"><strong>样例数据：</strong>"
        "本页号码是为演示生成的样例，不是运营商的实时库存";
    for (const char* type : {"AAAA", "AA", "ABCDE"}) {
        SCOPED_TRACE(type);
        const PageAnswer answer = number_search_page(search_params("30", "311", type));
        ASSERT_EQ(answer.status, 200);
        const std::size_t main = answer.html.find("<main>\n");
        ASSERT_NE(main, std::string::npos);
        EXPECT_EQ(answer.html.find(notice), main + 7) << answer.html.substr(main, 400);
        EXPECT_LT(answer.html.find(notice), answer.html.find("<nav>"));
        EXPECT_LT(answer.html.find(notice), answer.html.find("<ul class=\"numbers\">"));
    }
}

TEST(NumberSearchPage, RefusesWrongParametersNamingTheKey) {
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
        {"province with a zero-width space",
         search_params("1\xE2\x80\x8B"
                       "0",
                       "101", "AAAA"),
         "“1?0”"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageAnswer answer = number_search_page(row.params);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(answer.html.find(row.message), std::string::npos) << answer.html;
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
        {"numbers", number_search_page(search_params("10", "101", "AAAA"))},
        {"bad search", number_search_page({})},
        {"not found", not_found_page("/x")},
        {"refusal", error_page(405, "/num.php")},
        {"busy", busy_page()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& html = row.answer.html;
        EXPECT_NE(html.find("<head>\n<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"),
                  std::string::npos)
            << html.substr(0, 300);
        for (const char* modern : {"grid", "flex", "var(--", "@supports"}) {
            EXPECT_EQ(html.find(modern), std::string::npos) << modern;
        }
    }
}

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

TEST(NotFoundPage, EscapesThePath) {
    const PageAnswer answer = not_found_page("/<img src=x onerror=alert(1)>");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.html.find("<img"), std::string::npos);
    EXPECT_NE(answer.html.find("找不到页面 /&lt;img"), std::string::npos);
}

}  // namespace
}  // namespace quavik
