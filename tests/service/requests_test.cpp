/*
 * Tests the request-reading helpers on plain byte strings. `parse_query` turns a query into a
 * `QueryParams` multimap. `path_of_target` and `query_of_target` split a request target.
 * `request_line_start` reads method and target from a partial first line. `RequestHead` collects a
 * head across calls to `take` and refuses to grow past its bound. `log_line` makes a terminal-safe
 * log line, and `is_method_served` and `parse_content_length` decide which requests are read at
 * all.
 */
#include "requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quavik {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copying into a vector lets `==` compare whole results. The multimap yields pairs by key, and
// pairs with equal keys in the order they were given.
Pairs pairs_of(const QueryParams& params) {
    return Pairs(params.begin(), params.end());
}

TEST(ParseQuery, KeepsEveryPairAndDecodesEachSide) {
    struct Row {
        const char* name;
        std::string query;
        Pairs expected;  // in the multimap's order: by key, then as given
    };
    // Keys are decoded like values, so "shengfen%69d" becomes the same key and shows up as a
    // duplicate. Pairs with an empty key, such as "=5", are dropped. Malformed escapes are kept
    // literally instead of failing the parse.
    const Row rows[] = {
        {"three keys",
         "shengfenid=10&shiquid=101&lh=AAAA",
         {{"lh", "AAAA"}, {"shengfenid", "10"}, {"shiquid", "101"}}},
        {"same key, same value",
         "shengfenid=10&shengfenid=10",
         {{"shengfenid", "10"}, {"shengfenid", "10"}}},
        {"same key, other value",
         "shiquid=101&shiquid=102",
         {{"shiquid", "101"}, {"shiquid", "102"}}},
        {"key spelled with an escape",
         "shengfenid=10&shengfen%69d=10",
         {{"shengfenid", "10"}, {"shengfenid", "10"}}},
        {"escaped & and = stay in the value",
         "shengfenid=10%26shiquid%3D101",
         {{"shengfenid", "10&shiquid=101"}}},
        {"second = belongs to the value", "lh=A=B", {{"lh", "A=B"}}},
        {"plus is a space", "lh=A+B%2B", {{"lh", "A B+"}}},
        {"key without value", "lh&lh=", {{"lh", ""}, {"lh", ""}}},
        {"empty parts and keys dropped", "&&=5&lh=AAAA&", {{"lh", "AAAA"}}},
        {"broken escapes stay", "lh=%4%zz%", {{"lh", "%4%zz%"}}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pairs_of(parse_query(row.query)), row.expected);
    }
}

TEST(RequestTarget, SplitsPathAndQuery) {
    // The query is everything after the first '?', so any later '?' belongs to it.
    // `path_of_target` decodes %20 but leaves '+' as it is, since only the query turns '+' into a
    // space.
    EXPECT_EQ(query_of_target("/num.php?a=1?b"), "a=1?b");
    EXPECT_EQ(query_of_target("/num.php"), "");
    EXPECT_EQ(path_of_target("/a%20b+c?x=%41"), "/a b+c");
    EXPECT_EQ(path_of_target(""), "");
}

TEST(RequestLineStart, ReadsMethodAndTargetFromWhatCame) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string method;
        std::string target;
    };
    // The method runs up to the first space and the target up to the next space or line end.
    // Partial input gives whatever has arrived, and escape bytes are not removed here.
    const Row rows[] = {
        {"whole line", "GET /num.php?a=1 HTTP/1.1\r\nHost: x\r\n", "GET", "/num.php?a=1"},
        {"cut inside the target", "GET /aaaa", "GET", "/aaaa"},
        {"cut inside the method", "GE", "GE", ""},
        {"line without a version", "GET /x\r\n", "GET", "/x"},
        {"escape bytes kept for the quoting", "\x1B[2J /x HTTP/1.1", "\x1B[2J", "/x"},
        {"nothing", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RequestLineStart start = request_line_start(row.bytes);
        EXPECT_EQ(start.method, row.method);
        EXPECT_EQ(start.target, row.target);
    }
}

TEST(RequestHead, EndsAtTheEmptyLineAndHoldsToItsBound) {
    struct Row {
        const char* name;
        std::string bytes;
        std::size_t bound;
        std::size_t taken;  // by one take() of all the bytes
        bool complete;
        bool line_complete;  // 414 when cut before it, 431 after
    };
    // `take` returns this value instead of a byte count once the bound is passed.
    const std::size_t past = RequestHead::kPastBound;
    const std::string head = "GET /num.php?lh=AAAA HTTP/1.1\r\nHost: x\r\n\r\n";
    // `taken` counts the bytes up to and including the empty line that ends the head, and bytes
    // after it are left for the body. A bare "\n\n" ends a head ("GET /\nHost: x\n\n" is 15
    // bytes), and so does a line of CRs ("GET /\r\n\r\r\n" is 10). A head exactly at its bound is
    // accepted.
    const Row rows[] = {
        {"head, then a body", head + "lh=AA", 100, head.size(), true, true},
        {"bare LF line ends", "GET /\nHost: x\n\nGET / HTTP/1.1\n\n", 100, 15, true, true},
        {"a line of CRs ends the head", "GET /\r\n\r\r\nrest", 100, 10, true, true},
        {"an empty first line is a head of its own", "\r\nGET / HTTP/1.1\r\n\r\n", 100, 2, true,
         true},
        {"request line not yet whole", "GET /aaaa", 100, 9, false, false},
        {"fields not yet ended", "GET / HTTP/1.1\r\nHost: x\r\n", 100, 25, false, true},
        {"exactly at the bound", head, head.size(), head.size(), true, true},
        {"past the bound in the request line", "GET /aaaaaaaa", 8, past, false, false},
        {"past the bound in the fields", "GET / HTTP/1.1\r\nHost: xxxxxxxx", 20, past, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RequestHead whole(row.bound);
        EXPECT_EQ(whole.take(row.bytes), row.taken);
        EXPECT_EQ(whole.complete(), row.complete);
        EXPECT_EQ(whole.line_complete(), row.line_complete);
        EXPECT_EQ(whole.past_bound(), row.taken == past);
        // When the bound is passed, `taken` is the huge `kPastBound`, so the minimum is the bound
        // and `start()` holds exactly the first `bound` bytes.
        EXPECT_EQ(whole.start(), row.bytes.substr(0, std::min(row.taken, row.bound)));

        // A byte at a time, as a slow client sends it: the same end, the same bytes kept.
        RequestHead pieces(row.bound);
        std::size_t taken = 0;
        for (std::size_t i = 0; i < row.bytes.size() && !pieces.complete(); ++i) {
            const std::size_t count = pieces.take(row.bytes.substr(i, 1));
            if (count == past) {
                taken = past;
                break;
            }
            taken += count;
        }
        EXPECT_EQ(taken, row.taken);
        EXPECT_EQ(pieces.line_complete(), row.line_complete);
        EXPECT_EQ(pieces.start(), whole.start());
        // After the head, bytes are handed on uncounted; after the bound, none are.
        EXPECT_EQ(whole.take("next"), row.complete ? 4u : row.taken == past ? past : 4u);
    }

    RequestHead long_head(64 * 1024);
    const std::string fields(5000, 'x');
    // The 23 bytes beyond the field are "GET / HTTP/1.1\r\n" (16), "X: " (3) and the closing
    // "\r\n\r\n" (4). `start()` keeps at most `kRecordedBytes` of them even though the 64 KiB
    // bound allows the whole head.
    EXPECT_EQ(long_head.take("GET / HTTP/1.1\r\nX: " + fields + "\r\n\r\n"), 5000u + 23);
    EXPECT_EQ(long_head.start().size(), RequestHead::kRecordedBytes);
}

TEST(LogLine, ShowsMethodAndTargetSafelyForATerminal) {
    struct Row {
        const char* name;
        std::string method;
        std::string target;
        std::string expected;
    };
    // ESC and BEL become one '?' each. The two-byte C1 control and the three-byte override also
    // become one '?' each. The method is cut to 16 characters and the target to 200 ("/" plus
    // 199), each followed by an ellipsis.
    const Row rows[] = {
        {"plain", "GET", "/num.php?shengfenid=10&shiquid=101&lh=AAAA",
         "GET /num.php?shengfenid=10&shiquid=101&lh=AAAA 200"},
        {"escape sequence in the method", "\x1B]0;owned\x07GET", "/", "?]0;owned?GET / 200"},
        {"escape sequence in the target", "GET", "/\x1B[2J", "GET /?[2J 200"},
        {"C1 control and bidi override in the target", "GET", "/\xC2\x9B\xE2\x80\xAE",
         "GET /?? 200"},
        {"long method cut", std::string(40, 'M'), "/", std::string(16, 'M') + "… / 200"},
        {"long target cut", "GET", "/" + std::string(500, 'a'),
         "GET /" + std::string(199, 'a') + "… 200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(log_line(row.method, row.target, 200), row.expected);
    }
}

TEST(RequestRules, MethodsAndContentLengths) {
    // Method names are matched exactly, so lower-case "get" is refused.
    EXPECT_TRUE(is_method_served("GET"));
    EXPECT_TRUE(is_method_served("HEAD"));
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "get", ""}) {
        SCOPED_TRACE(method);
        EXPECT_FALSE(is_method_served(method));
    }
    EXPECT_EQ(parse_content_length("0"), 0u);
    // Surrounding spaces are allowed. 9999999999999999999 still fits in 64 unsigned bits, while
    // the 20-digit value does not and is refused like signs, exponents, hex and inner spaces.
    EXPECT_EQ(parse_content_length(" 209715200 "), 209715200u);
    EXPECT_EQ(parse_content_length("9999999999999999999"), 9999999999999999999u);
    for (const char* value : {"", "-1", "+5", "1e9", "0x10", "12 34", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(parse_content_length(value), std::nullopt);
    }
}

}  // namespace
}  // namespace quavik
