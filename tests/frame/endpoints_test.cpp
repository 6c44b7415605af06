// The hosts of the two web endpoints: the compiled-in ones and the checks on a replacement.
#include "frame/endpoints.h"

#include <gtest/gtest.h>

#include <string>

#include "search/search_request.h"
#include "update/update_page.h"

namespace quavik {
namespace {

TEST(Endpoints, CompiledInHostsGiveThePlainRequests) {
    EXPECT_EQ(build_search_url(kSearchHost, "10", "101", "AAAA"),
              "http://num.quavik.example/num.php?shengfenid=10&shiquid=101&lh=AAAA");
    EXPECT_EQ(build_update_url(kUpdateServiceHost), "http://update.quavik.example/tazep");
}

TEST(ResolveEndpointHost, AcceptsHostAndPortOnly) {
    struct Row {
        const char* name;
        const char* env;
        const char* expected;  // the compiled-in "num.default" when the value is refused
        bool warns;
    };
    const Row rows[] = {
        {"unset", nullptr, "num.default", false},
        {"empty", "", "num.default", false},
        {"host", "localhost", "localhost", false},
        {"host and port", "127.0.0.1:8080", "127.0.0.1:8080", false},
        {"dotted name", "num-1.example_x.org", "num-1.example_x.org", false},
        {"bracketed IPv6", "[::1]:18080", "[::1]:18080", false},
        {"bracketed IPv6 without port", "[fe80::1]", "[fe80::1]", false},
        {"highest port", "h:65535", "h:65535", false},
        {"port zero", "h:0", "num.default", true},
        {"port too high", "h:65536", "num.default", true},
        {"port with leading zero", "h:080", "num.default", true},
        {"port not a number", "h:http", "num.default", true},
        {"empty port", "h:", "num.default", true},
        {"empty host", ":8080", "num.default", true},
        {"path", "h/evil", "num.default", true},
        {"query", "h?x=1", "num.default", true},
        {"fragment", "h#x", "num.default", true},
        {"user info", "user@h", "num.default", true},
        {"space", "h x", "num.default", true},
        {"trailing newline", "h\n", "num.default", true},
        {"scheme", "http://h", "num.default", true},
        {"bare IPv6", "::1", "num.default", true},
        {"unclosed bracket", "[::1", "num.default", true},
        {"text after bracket", "[::1]x", "num.default", true},
        {"leading dot", ".h", "num.default", true},
        {"double dot", "a..b", "num.default", true},
        {"non-ASCII", "\xE4\xB8\xAD.cn", "num.default", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string warning = "stale";
        EXPECT_EQ(resolve_endpoint_host("num.default", row.env, &warning), row.expected);
        if (row.warns) {
            EXPECT_NE(warning.find("using num.default"), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning, "");
        }
        EXPECT_EQ(resolve_endpoint_host("num.default", row.env, nullptr), row.expected);
    }
}

TEST(ResolveEndpointHost, WarningShowsNoControlCharactersAndIsCut) {
    std::string value = "bad\x1b[2Jhost/";
    value += std::string(500, 'x');
    std::string warning;
    resolve_endpoint_host("num.default", value.c_str(), &warning);
    EXPECT_EQ(warning.find('\x1b'), std::string::npos);
    EXPECT_NE(warning.find("bad?[2Jhost/"), std::string::npos) << warning;
    EXPECT_LT(warning.size(), 300u);
}

}  // namespace
}  // namespace quavik
