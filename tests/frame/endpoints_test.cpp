// The hosts of the two web endpoints: the compiled-in ones and the checks on a replacement.
#include "frame/endpoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_request.h"
#include "support/temp_dir.h"
#include "ui/bundled_service.h"
#include "update/update_page.h"

namespace quavik {
namespace {

// A build nobody configured searches on the bundled service and names no update server.
TEST(Endpoints, CompiledInDefaultsAreTheBundledServiceAndNoUpdateServer) {
    // The compiled-in search host is the bundled service's name, and the compiled-in update host
    // is empty.
    EXPECT_EQ(kSearchHost, kLocalSearchHost);
    EXPECT_EQ(kUpdateServiceHost, "");
    std::vector<SettingsNotice> notices;
    // With no environment values and no settings files, resolving gives the defaults and no
    // notices.
    const Endpoints endpoints = resolve_endpoints(nullptr, nullptr, {}, notices);
    // The bundled service is named "local", and with no stock file configured the path stays
    // empty.
    EXPECT_EQ(endpoints.search_host, "local");
    EXPECT_EQ(endpoints.update_host, "");
    EXPECT_EQ(endpoints.stock_file, std::filesystem::path());
    EXPECT_TRUE(notices.empty());
}

// Each row gives an environment value; a refused value falls back to the compiled-in host passed
// in, here "num.default", and only a refused value produces a warning.
TEST(ResolveEndpointHost, AcceptsHostAndPortOnly) {
    struct Row {
        const char* name;
        const char* env;
        const char* expected;  // the compiled-in "num.default" when the value is refused
        bool warns;
    };
    // The rows pin the accepted form: a host name or a bracketed IPv6 address, optionally followed
    // by a colon and a port from 1 to 65535 with no leading zero. An empty value counts as unset,
    // and a path, query, fragment, user info, scheme, space, control character, empty label, bare
    // IPv6 address or non-ASCII byte is refused.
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
        // The warning starts out non-empty, so the test sees that accepting a value clears it
        // rather than leaving it untouched.
        std::string warning = "stale";
        EXPECT_EQ(resolve_endpoint_host("num.default", row.env, &warning), row.expected);
        if (row.warns) {
            // A warning must name the host that is used instead.
            EXPECT_NE(warning.find("using num.default"), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning, "");
        }
        // A null warning pointer is allowed and gives the same result.
        EXPECT_EQ(resolve_endpoint_host("num.default", row.env, nullptr), row.expected);
    }
}

TEST(ResolveEndpointHost, WarningShowsNoControlCharactersAndIsCut) {
    // The value holds an escape byte followed by more than 500 characters; the warning must show
    // '?' in place of the escape and stay under 300 characters, however long the value is.
    std::string value = "bad\x1b[2Jhost/";
    value += std::string(500, 'x');
    std::string warning;
    resolve_endpoint_host("num.default", value.c_str(), &warning);
    EXPECT_EQ(warning.find('\x1b'), std::string::npos);
    EXPECT_NE(warning.find("bad?[2Jhost/"), std::string::npos) << warning;
    EXPECT_LT(warning.size(), 300u);
}

TEST(ParseSettings, TakesTheTwoHostKeysAndSkipsEveryOtherLineWithANotice) {
    struct Case {
        const char* name;
        std::string text;
        const char* search_host;  // null: not given
        const char* update_host;
        std::vector<std::size_t> noticed_lines;  // 0: the whole file
    };
    // noticed_lines holds the 1-based line number of each skipped line, in order, and 0 for a
    // notice about the whole file. Trailing '#' comments, surrounding spaces, CR LF line ends, a
    // byte-order mark and a section line are all accepted; a repeated key keeps its first value
    // and notices the second; a file that is not UTF-8 yields no values at all, not even from its
    // valid first line.
    const Case cases[] = {
        {"both keys",
         "search_host = a.example\nupdate_host=127.0.0.1:8080\n",
         "a.example",
         "127.0.0.1:8080",
         {}},
        {"comments, blank lines, a section, CR LF",
         "# hosts\r\n; more\r\n\r\n[quavik]\r\nsearch_host = a.example  # ours\r\n",
         "a.example",
         nullptr,
         {}},
        {"byte-order mark", "\xEF\xBB\xBFupdate_host = [::1]:9", nullptr, "[::1]:9", {}},
        {"no line end at the end", "search_host=a", "a", nullptr, {}},
        {"bad value skipped", "search_host = h/evil\nupdate_host = u\n", nullptr, "u", {1}},
        {"port out of range", "update_host = u:70000", nullptr, nullptr, {1}},
        {"unknown key", "search = a\nsearch_host = b", "b", nullptr, {1}},
        {"no equals sign", "\nsearch_host\n", nullptr, nullptr, {2}},
        {"repeated key: the first stands", "search_host = a\nsearch_host = b", "a", nullptr, {2}},
        {"unclosed section", "[quavik\nsearch_host = a", "a", nullptr, {1}},
        {"not UTF-8", "search_host = a\n\xFF\xFE", nullptr, nullptr, {0}},
        {"empty value", "search_host =", nullptr, nullptr, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingsNotice> notices;
        const SettingsValues values = parse_settings(c.text, "quavik.conf", notices);
        // value_or lets a missing value and a null expectation meet as the same "(none)" text.
        EXPECT_EQ(values.search_host.value_or("(none)"),
                  c.search_host != nullptr ? c.search_host : "(none)");
        EXPECT_EQ(values.update_host.value_or("(none)"),
                  c.update_host != nullptr ? c.update_host : "(none)");
        std::vector<std::size_t> lines;
        for (const SettingsNotice& notice : notices) {
            // Every notice names the file name that was passed in and gives a reason.
            EXPECT_EQ(notice.file, "quavik.conf");
            EXPECT_FALSE(notice.reason.empty());
            lines.push_back(notice.line);
        }
        EXPECT_EQ(lines, c.noticed_lines);
    }
}

// "local" names the bundled service as the search host (over a system-wide host), never as the
// update host; stock_file names its stock, a relative name beside the settings file.
// A path's name as UTF-8 text, as the settings files hold it.
std::string utf8_of(const std::filesystem::path& path) {
    // u8string gives the path's name as UTF-8 whatever the narrow encoding is, and its bytes are
    // copied unchanged into a std::string.
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

TEST(ParseSettings, TakesLocalAndTheStockFile) {
    // Written as UTF-8 bytes whatever the compiler's character set for plain literals (the
    // Windows build's is GBK): settings files are UTF-8.
    const std::u8string chinese_name = u8"号码 库存.csv";
    // The UTF-8 bytes are copied into a plain string so they can be joined to the rest of the
    // settings text.
    const std::string chinese(chinese_name.begin(), chinese_name.end());
    struct Case {
        const char* name;
        std::string text;
        const char* search_host;  // null: not given
        const char* update_host;
        const char* stock_file;
        std::vector<std::size_t> noticed_lines;
    };
    const Case cases[] = {
        {"local search", "search_host = local", "local", nullptr, nullptr, {}},
        {"local is no update host",
         "update_host = local\nupdate_host = u",
         nullptr,
         "u",
         nullptr,
         {1}},
        {"a stock file", "stock_file = /srv/stock.csv", nullptr, nullptr, "/srv/stock.csv", {}},
        {"a Chinese name with spaces",
         "stock_file = " + chinese + "  # ours",
         nullptr,
         nullptr,
         chinese.c_str(),
         {}},
        {"the first stock file stands",
         "stock_file = a.csv\nstock_file = b.csv",
         nullptr,
         nullptr,
         "a.csv",
         {2}},
        {"an empty one", "stock_file =", nullptr, nullptr, nullptr, {1}},
        {"a control character", "stock_file = a\x01.csv", nullptr, nullptr, nullptr, {1}},
        {"too long",
         "stock_file = " + std::string(kMaxStockFileBytes + 1, 'a'),
         nullptr,
         nullptr,
         nullptr,
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingsNotice> notices;
        const SettingsValues values = parse_settings(c.text, "quavik.conf", notices);
        EXPECT_EQ(values.search_host.value_or("(none)"), c.search_host ? c.search_host : "(none)");
        EXPECT_EQ(values.update_host.value_or("(none)"), c.update_host ? c.update_host : "(none)");
        // Compared as UTF-8 text: a narrow path on Windows is in the ANSI code page.
        EXPECT_EQ(values.stock_file ? utf8_of(*values.stock_file) : "(none)",
                  c.stock_file ? c.stock_file : "(none)");
        std::vector<std::size_t> lines;
        for (const SettingsNotice& notice : notices) {
            // Reasons stay under 200 bytes even when the refused value is longer than that.
            EXPECT_LT(notice.reason.size(), 200u);
            lines.push_back(notice.line);
        }
        EXPECT_EQ(lines, c.noticed_lines);
    }
}

TEST(ResolveEndpoints, TheStockFileComesFromTheFirstFileAndSitsBesideIt) {
    const testing::TempDir dir;
    // The user's file holds a relative stock file name, and the system's file holds an absolute
    // name and a search host.
    const std::filesystem::path user = dir.write_text("user.conf", "stock_file = mine.csv\n");
    // A path absolute on this system (Windows wants a drive as well as the root folder).
    const std::filesystem::path shop = dir.path() / "srv" / "shop.csv";
    const std::filesystem::path system = dir.write_text(
        "system.conf", "stock_file = " + utf8_of(shop) + "\nsearch_host = shop:80\n");
    std::vector<SettingsNotice> notices;
    // Each key is resolved on its own. The stock file comes from the user's file, which is listed
    // first, and resolves beside it to dir/mine.csv; the search host comes from the system file,
    // because the user's file names none.
    Endpoints endpoints = resolve_endpoints(nullptr, nullptr, {user, system}, notices);
    EXPECT_EQ(endpoints.stock_file, dir.path() / "mine.csv");
    EXPECT_EQ(endpoints.search_host, "shop:80");
    endpoints = resolve_endpoints(nullptr, nullptr, {system}, notices);
    // With the system file alone, its absolute stock path is used as written.
    EXPECT_EQ(endpoints.stock_file, shop);
    // The environment cannot make the bundled service an update host either.
    endpoints = resolve_endpoints("local", "local", {system}, notices);
    EXPECT_EQ(endpoints.search_host, "local");
    // "local" from the environment is taken as the search host; as the update host it is refused,
    // and since the file has no update_host, the compiled-in update host stands.
    EXPECT_EQ(endpoints.update_host, std::string(kUpdateServiceHost));
    // The update value refused from the environment adds no settings notice.
    EXPECT_TRUE(notices.empty());
}

TEST(ResolveEndpoints, FirstValidSourceWinsForEachHost) {
    const testing::TempDir dir;
    const std::filesystem::path user = dir.write_text("user.conf", "search_host = user.example\n");
    const std::filesystem::path system =
        dir.write_text("system.conf", "search_host = system.example\nupdate_host = sys:81\n");
    const std::filesystem::path bad =
        dir.write_text("bad.conf", "search_host = bad host\nupdate_host = bad.example:0\n");
    const std::filesystem::path missing = dir.path() / "missing.conf";
    struct Case {
        const char* name;
        const char* search_env;
        const char* update_env;
        std::vector<std::filesystem::path> files;
        Endpoints expected;
        std::size_t notices;
    };
    // Each host is resolved separately: a valid environment value first, then the files in order,
    // then the compiled-in host. A refused or empty environment value counts as unset; a file's
    // refused lines add notices and leave the key to the next file; a missing file is skipped
    // without a notice.
    const Case cases[] = {
        {"nothing set: compiled in",
         nullptr,
         nullptr,
         {},
         {std::string(kSearchHost), std::string(kUpdateServiceHost)},
         0},
        {"environment before files",
         "env.example",
         nullptr,
         {user, system},
         {"env.example", "sys:81"},
         0},
        {"user's file before the system's",
         nullptr,
         nullptr,
         {user, system},
         {"user.example", "sys:81"},
         0},
        {"a refused environment value: the files stand in",
         "bad/value",
         "",
         {user},
         {"user.example", std::string(kUpdateServiceHost)},
         0},
        {"bad lines: the next file stands in",
         nullptr,
         nullptr,
         {bad, system},
         {"system.example", "sys:81"},
         2},
        {"a missing file says nothing",
         nullptr,
         nullptr,
         {missing, system},
         {"system.example", "sys:81"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingsNotice> notices;
        const Endpoints endpoints = resolve_endpoints(c.search_env, c.update_env, c.files, notices);
        EXPECT_EQ(endpoints.search_host, c.expected.search_host);
        EXPECT_EQ(endpoints.update_host, c.expected.update_host);
        EXPECT_EQ(notices.size(), c.notices);
    }
}

TEST(ReadSettingsFile, ATooLargeFileIsNotReadAndSaysSo) {
    const testing::TempDir dir;
    // The file is one valid line plus kMaxSettingsFileBytes filler bytes, so it goes over the
    // limit by the 16 bytes of that first line.
    const std::filesystem::path big =
        dir.write_text("big.conf", "search_host = a\n" + std::string(kMaxSettingsFileBytes, '#'));
    std::vector<SettingsNotice> notices;
    EXPECT_FALSE(read_settings_file(big, notices).search_host.has_value());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].line, 0u);
    EXPECT_NE(notices[0].file.find("big.conf"), std::string::npos);
}

TEST(SettingsNoticeText, NamesEachFileAndLineOnce) {
    // An empty list of notices gives empty text.
    EXPECT_EQ(settings_notice_text({}), "");
    const std::string text =
        settings_notice_text({{"/home/u/.config/quavik/quavik.conf", 3, "unknown key \"x\""},
                              {"/etc/quavik/quavik.conf", 0, "the file is not UTF-8 text"}});
    EXPECT_NE(text.find("/home/u/.config/quavik/quavik.conf 第 3 行：unknown key \"x\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("/etc/quavik/quavik.conf：the file is not UTF-8 text"), std::string::npos)
        << text;
}

// A settings file as large as one is read, every line of it skipped: the message names the
// first lines and counts the rest, instead of growing with the file.
TEST(SettingsNoticeText, NamesTheFirstNoticesAndCountsTheRest) {
    std::string file;
    // Fills the file with two-byte lines up to the limit; each is a key with no equals sign and so
    // gives a notice, which means a limit of 10 bytes would give 5 notices.
    while (file.size() + 2 <= kMaxSettingsFileBytes) {
        file += "x\n";
    }
    std::vector<SettingsNotice> notices;
    parse_settings(file, "/etc/quavik/quavik.conf", notices);
    ASSERT_EQ(notices.size(), kMaxSettingsFileBytes / 2);

    const std::string text = settings_notice_text(notices);
    // The text stays short: it names the first kShownSettingsNotices lines, which this test takes
    // to be 10, and counts the rest in one closing sentence.
    EXPECT_LT(text.size(), 2000u);
    EXPECT_NE(text.find("第 10 行"), std::string::npos) << text;
    EXPECT_EQ(text.find("第 11 行"), std::string::npos) << text;
    EXPECT_NE(text.find("另有 " + std::to_string(notices.size() - kShownSettingsNotices) +
                        " 处没有采用，这里不再列出。"),
              std::string::npos)
        << text;

    // With exactly that many notices, nothing is left over, so no count sentence appears.
    notices.resize(kShownSettingsNotices);
    EXPECT_EQ(settings_notice_text(notices).find("另有"), std::string::npos);
}

TEST(XdgSettingsFile, FollowsTheBaseDirectoryRules) {
    // An absolute configuration folder gets quavik/quavik.conf appended; a relative folder, or
    // none at all, falls back to .config under the home folder; with neither folder given there is
    // no settings file.
    EXPECT_EQ(xdg_settings_file("/x/cfg", "/home/u"),
              std::filesystem::path("/x/cfg/quavik/quavik.conf"));
    EXPECT_EQ(xdg_settings_file("relative", "/home/u"),
              std::filesystem::path("/home/u/.config/quavik/quavik.conf"));
    EXPECT_EQ(xdg_settings_file(nullptr, "/home/u"),
              std::filesystem::path("/home/u/.config/quavik/quavik.conf"));
    EXPECT_EQ(xdg_settings_file(nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace quavik
