// Web addresses: what the HTML view may navigate to and the shell may open.
#include "text/web_address.h"

#include <gtest/gtest.h>

namespace quavik {
namespace {

TEST(IsWebAddress, OnlyAbsoluteHttpAndHttpsWithAHost) {
    struct Case {
        const char* name;
        const char* url;
        bool expected;
    };
    // Only absolute http or https addresses with a non-empty host pass, and the scheme matches in
    // any case. A space or control character anywhere refuses the whole address, as do other
    // schemes, relative paths and a port with no host.
    const Case cases[] = {
        {"search page", "http://127.0.0.1:8080/num.php?shengfenid=10&shiquid=101&lh=AAAA", true},
        {"https, upper-case scheme", "HTTPS://example.com/", true},
        {"file", "file:///etc/passwd", false},
        {"javascript", "javascript:alert(1)", false},
        {"relative path", "/num.php", false},
        {"leading dash", "-x", false},
        {"no host", "http:///etc/passwd", false},
        {"port without host", "http://:80/", false},
        {"space inside", "http://example.com/a b", false},
        {"control character", "http://example.com/\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_web_address(c.url), c.expected);
    }
}
}  // namespace
}  // namespace quavik
