// Web addresses: what the HTML view may navigate to and the shell may open.
#include "text/web_address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quavik {
namespace {

TEST(IsWebAddress, OnlyAbsoluteHttpAndHttpsWithAHost) {
    struct Case {
        const char* name;
        const char* url;
        bool expected;
    };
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
        // The UTF-16 check agrees on ASCII addresses.
        const std::string_view url = c.url;
        EXPECT_EQ(is_web_address(std::u16string(url.begin(), url.end())), c.expected);
    }
}

TEST(IsWebAddress, Utf16AddressesMayCarryNonAsciiTextAfterTheHost) {
    struct Case {
        const char* name;
        std::u16string url;
        bool expected;
    };
    const Case cases[] = {
        {"Chinese path and query", u"http://example.com/\u9753\u53f7?q=\u9009\u53f7", true},
        {"non-ASCII fragment", u"https://example.com/#\u00e9t\u00e9", true},
        {"character outside the BMP (a surrogate pair)", u"http://example.com/\U0001F600", true},
        {"characters outside code page 936", u"http://example.com/\u0150\u0151", true},
        {"non-ASCII host", u"http://\u4f8b\u5b50.example/", false},
        {"non-ASCII port", u"http://example.com:\u0668\u0660/", false},
        {"non-ASCII scheme look-alike", u"htt\u0440://example.com/", false},
        {"fullwidth colon after the scheme", u"http\uff1a//example.com/", false},
        {"non-ASCII right after the host", u"http://example.com\u00e9/", false},
        {"C1 control character", u"http://example.com/a\u0085b", false},
        {"lone high surrogate", u"http://example.com/\xd83d", false},
        {"lone low surrogate", u"http://example.com/\xde00x", false},
        {"space still refused", u"http://example.com/\u9753 \u53f7", false},
        {"javascript with non-ASCII text", u"javascript:alert('\u9753')", false},
        {"file with non-ASCII path", u"file:///C:/\u9753.html", false},
        {"user name", u"http://user@example.com/\u9753", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_web_address(c.url), c.expected);
    }
}

TEST(IsWebAddress, NarrowAddressesStayAscii) {
    // A program text is never taken for a web address with non-ASCII bytes in it, whatever the
    // bytes' encoding.
    EXPECT_FALSE(is_web_address(std::string_view("http://example.com/\xE9\x9D\x93")));
    EXPECT_FALSE(is_web_address(std::string_view("http://example.com/\xC1\xC1")));
}
}  // namespace
}  // namespace quavik
