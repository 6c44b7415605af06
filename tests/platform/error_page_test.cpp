/*
 * Checks that the error page shows the requested address with its HTML-special characters escaped,
 * so no raw tag survives, and shows the failure reason unchanged.
 */
#include "platform/error_page.h"

#include <gtest/gtest.h>

#include <string>

namespace quavik {
namespace {

TEST(LoadErrorPage, NamesTheAddressAndTheReasonEscaped) {
    const std::string page = load_error_page("http://h/num.php?a=<script>&b=1",
                                             "无法连接到服务器（Connection refused）");
    EXPECT_NE(page.find("http://h/num.php?a=&lt;script&gt;&amp;b=1"), std::string::npos);
    EXPECT_NE(page.find("无法连接到服务器（Connection refused）"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace quavik
