// Writes seed inputs for request_fuzzer into the folder given as the argument: requests as
// clients send them to the service, the program's search and update check among them, and the
// kinds the service refuses (bodies, other methods, broken escapes and line ends, long lines).
#include <optional>
#include <string>
#include <string_view>

#include "seed_writer.h"

namespace {

// Pairs a file name with the bytes written under it. The bytes are an owned std::string because
// several seeds are built at run time by concatenation (search plus a second request, the 3000 and
// 500 repeated letters, the lambda below), so the array cannot be a constant over literals.
struct Seed {
    const char* name;
    std::string bytes;
};

}  // namespace

using quavik::fuzz::write_seed;

// Exits with 2 when the argument is wrong (seed_folder has already printed the usage), with 1 when
// any seed could not be written whole, and with 0 otherwise.
int main(int argc, char** argv) {
    const std::optional<std::string> given = quavik::fuzz::seed_folder(argc, argv);
    if (!given) {
        return 2;
    }
    const std::string& folder = *given;
    // Written on its own as search.http and again as the first of two pipelined requests in
    // kept-connection.http, so the same head is read both alone and followed by a second request
    // on one connection.
    const std::string search =
        "GET /num.php?shengfenid=10&shiquid=101&lh=AAAA HTTP/1.1\r\n"
        "Host: 127.0.0.1:48620\r\n"
        "Accept: text/html,application/xhtml+xml,*/*;q=0.8\r\n"
        "Accept-Language: zh-CN\r\n"
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15\r\n"
        "Connection: keep-alive\r\n\r\n";
    // Each name becomes a file in the folder. write_seed truncates, so a repeated name would leave
    // only the last bytes given for it.
    const Seed seeds[] = {
        {"search.http", search},
        {"kept-connection.http",
         search + "GET /num.php?shengfenid=10&shiquid=101&lh=ABAB&page=2 HTTP/1.1\r\n"
                  "Host: 127.0.0.1:48620\r\n\r\n"},
        {"update-check.http", "GET /tazep HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"},
        {"head.http", "HEAD /num.php?shengfenid=31&shiquid=311&lh=AAAAA HTTP/1.0\r\n\r\n"},
        {"escapes.http",
         "GET /num.php?shengfen%69d=10&shiquid=1%30%31&lh=%41A%4"
         "1A&page=%32&x=%zz%&&=5&lh HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"plus-and-repeats.http",
         "GET /num.php?lh=A+B%2B&lh=AAAA&shengfenid=10&shengfenid=11&shiquid= HTTP/1.1\r\n\r\n"},
        {"utf8-and-gbk.http",
         "GET /%E5%8F%B7%E7%A0%81?lh=\xE9\x9D\x93\xE5\x8F\xB7&shengfenid=\xBA\xC5 HTTP/1.1\r\n"
         "Host: \xE2\x80\xAE\x1B[2J\r\n\r\n"},
        {"body.http",
         "POST /num.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n\r\nlh=AA"},
        {"expect-continue.http",
         "PUT /upload HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
         "99999\r\n\r\n"},
        {"chunked.http",
         "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"lengths.http",
         "GET / HTTP/1.1\r\nContent-Length: 12\r\nContent-Length:  012 \r\n"
         "Content-Length: -1\r\nContent-Length: 9999999999999999999\r\n"
         "Content-Length: 18446744073709551616\r\nContent-Length:\r\n\r\n"},
        {"bare-lf.http", "GET /num.php?lh=AA HTTP/1.1\nHost: x\n\nGET / HTTP/1.1\n\n"},
        {"cr-line-ends-head.http", "GET / HTTP/1.1\r\nHost: x\r\n\r\r\nnext"},
        {"empty-line-first.http", "\r\nGET / HTTP/1.1\r\n\r\n"},
        {"no-version.http", "GET /x\r\n\r\n"},
        {"cut-in-target.http", "GET /" + std::string(3000, 'a') + "?lh=" + std::string(500, 'A')},
        {"many-fields.http",
         [] {
             // Builds a head of 300 header fields. Each field line is "X-Field-" plus the index,
             // ": ", 40 'v' and CR LF: 53 bytes for indexes 0 to 9, 54 for 10 to 99 and 55 for 100
             // to 299. With the 16-byte request line and the closing CR LF, that gives 16 + 530 +
             // 4860 + 11000 + 2 = 16408 bytes.
             std::string head = "GET / HTTP/1.1\r\n";
             for (int i = 0; i < 300; ++i) {
                 head += "X-Field-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
             }
             return head + "\r\n";
         }()},
    };
    // Using &= rather than stopping at the first failure means every seed is still attempted after
    // one fails. The result is false if any seed failed.
    bool ok = true;
    for (const Seed& seed : seeds) {
        ok &= write_seed(folder, seed.name, seed.bytes);
    }
    return ok ? 0 : 1;
}
