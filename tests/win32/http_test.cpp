// fetch_url_bytes over WinHTTP against a small HTTP server of the test's own on 127.0.0.1:
// pages, error statuses, redirects and their limit, the body cap, codings it does not take,
// the total time limit, the request's no-cache headers, and addresses that are no web pages.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/winhttp_client.h"
#include "support/fetch_bounds.h"

namespace quavik {
namespace {

using win32::WinHttpClient;

// Answers each connection by the path of its request, one request per connection. Stops (and
// closes every socket) when destroyed.
class TestServer {
  public:
    TestServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        int size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TestServer() {
        stopping_ = true;
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Where /elsewhere redirects to.
    void set_elsewhere(std::string location) { elsewhere_ = std::move(location); }
    // The requests received so far, head only.
    std::vector<std::string> requests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    void serve() {
        while (!stopping_) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return;
            }
            answer(client);
            shutdown(client, SD_BOTH);
            closesocket(client);
        }
    }

    static bool send_all(SOCKET client, std::string_view bytes) {
        while (!bytes.empty()) {
            const int sent = send(client, bytes.data(), static_cast<int>(bytes.size()), 0);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    static std::string reply(std::string_view status, std::string_view headers,
                             std::string_view body) {
        return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               std::string(body);
    }

    void answer(SOCKET client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
        }
        const std::size_t path_start = head.find(' ') + 1;
        const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);

        if (path == "/page") {
            send_all(client, reply("200 OK", "Content-Type: text/html; charset=gbk\r\n",
                                   "tazep \xD2\xB3\xC3\xE6"));
        } else if (path == "/missing") {
            send_all(client, reply("404 Not Found", "Content-Type: text/plain\r\n", "none"));
        } else if (path.starts_with("/hop/")) {
            // /hop/N redirects to /hop/N-1; /hop/0 is the page.
            const int left = std::atoi(path.c_str() + 5);
            if (left == 0) {
                send_all(client, reply("200 OK", "Content-Type: text/plain\r\n", "arrived"));
            } else {
                send_all(client, reply("302 Found",
                                       "Location: /hop/" + std::to_string(left - 1) + "\r\n", ""));
            }
        } else if (path.starts_with("/slow-hop/")) {
            // Like /hop/N, each answer 9 s late: under the stall limit, but three of them are
            // far over the total time.
            const int left = std::atoi(path.c_str() + 10);
            for (int i = 0; i < 90 && !stopping_; ++i) {
                Sleep(100);
            }
            if (left == 0) {
                send_all(client, reply("200 OK", "Content-Type: text/plain\r\n", "arrived"));
            } else {
                send_all(client,
                         reply("302 Found",
                               "Location: /slow-hop/" + std::to_string(left - 1) + "\r\n", ""));
            }
        } else if (path.starts_with("/dribbled-hop/")) {
            // Like /hop/N, the answer's head a byte a second for 9 s: never a stall.
            const int left = std::atoi(path.c_str() + 14);
            const std::string head = "HTTP/1.1 302 Found\r\nLocation: /dribbled-hop/" +
                                     std::to_string(left - 1) + "\r\n";
            for (int i = 0; i < 9 && !stopping_; ++i) {
                if (!send_all(client, head.substr(i, 1))) {
                    return;
                }
                for (int j = 0; j < 10 && !stopping_; ++j) {
                    Sleep(100);
                }
            }
            send_all(client, head.substr(9) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/elsewhere") {
            // Absolute, relative and scheme-changing redirects.
            send_all(client,
                     reply("301 Moved Permanently", "Location: " + elsewhere_ + "\r\n", ""));
        } else if (path == "/announced-too-large") {
            send_all(client,
                     "HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n"
                     "Connection: close\r\n\r\n" +
                         std::string(1024, 'x'));
        } else if (path == "/too-large") {
            // No length announced: the cap holds while the body is read.
            send_all(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const std::string chunk(64 * 1024, 'x');
            for (int i = 0; i < 40 && !stopping_; ++i) {
                if (!send_all(client, chunk)) {
                    break;
                }
            }
        } else if (path == "/gzip") {
            send_all(client, reply("200 OK", "Content-Encoding: gzip\r\n", "\x1F\x8B\x08"));
        } else if (path == "/hold") {
            // No answer for up to 30 s, then a late one.
            for (int i = 0; i < 1500 && !stopping_; ++i) {
                Sleep(20);
            }
            send_all(client, reply("200 OK", "Content-Type: text/plain\r\n", "late"));
        } else if (path == "/trickle") {
            // A byte now and then, never a stall long enough to end the transfer by itself.
            send_all(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < 100 && !stopping_; ++i) {
                if (!send_all(client, "x")) {
                    break;
                }
                Sleep(100);
            }
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::string elsewhere_;
};

// The policy's bounds, as WinHTTP's waits carry them: the same rows as the libcurl client's.
// The total time and the caps are the fetch's own (its deadline, its counts), not WinHTTP's.
TEST(WinHttpBounds, TakeThePolicysBounds) {
    for (const testing::FetchBoundsCase& c : testing::kFetchBoundsCases) {
        SCOPED_TRACE(c.name);
        const FetchLimits& limits = c.limits;
        const win32::WinHttpTimeouts waits = win32::winhttp_timeouts(
            limits, static_cast<unsigned long long>(limits.total_timeout_ms));
        EXPECT_EQ(waits.resolve_ms, waits.connect_ms);
        EXPECT_EQ(waits.send_ms, waits.receive_ms);
        EXPECT_EQ(waits.response_ms, waits.receive_ms);
        const testing::FetchBounds taken{
            .connect_ms = waits.connect_ms,
            .total_ms = limits.total_timeout_ms,
            .stall_ms = waits.receive_ms,
            .max_bytes = limits.max_bytes,
            .redirects = limits.max_redirects,
        };
        EXPECT_EQ(taken, c.bounds);
    }
    // Each wait is cut to what is left of the total time.
    const win32::WinHttpTimeouts late = win32::winhttp_timeouts(FetchLimits{}, 700);
    EXPECT_EQ(late.connect_ms, 700);
    EXPECT_EQ(late.receive_ms, 700);
}

class Win32HttpTest : public ::testing::Test {
  protected:
    TestServer server_;
};

TEST_F(Win32HttpTest, FetchesThePageWithItsContentType) {
    WinHttpClient client;
    FetchInfo info;
    EXPECT_EQ(client.fetch_url_bytes(server_.url("/page"), &info), "tazep \xD2\xB3\xC3\xE6");
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.content_type, "text/html; charset=gbk");
    EXPECT_EQ(client.fetch_url_bytes(server_.url("/page"), nullptr), "tazep \xD2\xB3\xC3\xE6");
}

TEST_F(Win32HttpTest, AsksEveryCacheOnTheWayForAFreshAnswer) {
    WinHttpClient client;
    client.fetch_url_bytes(server_.url("/page"), nullptr);
    const std::vector<std::string> requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /page HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("Pragma: no-cache\r\n"), std::string::npos) << requests[0];
}

TEST_F(Win32HttpTest, FailuresAreEmptyWithAReason) {
    FetchLimits limits;
    limits.total_timeout_ms = 2000;
    limits.stall_timeout_ms = 1500;
    WinHttpClient client(limits);
    struct Case {
        const char* name;
        std::string url;
        long status;
        std::string reason;
    };
    const Case cases[] = {
        {"error status", server_.url("/missing"), 404, "服务器返回错误 404"},
        {"redirects within the limit", server_.url("/hop/3"), 0, ""},
        {"too many redirects", server_.url("/hop/5"), 0, "重定向次数过多或重定向到不允许的地址"},
        {"announced body over the cap", server_.url("/announced-too-large"), 200, "页面过大"},
        {"body over the cap", server_.url("/too-large"), 200, "页面过大"},
        {"a coding that was not asked for", server_.url("/gzip"), 200,
         "服务器使用了不支持的压缩方式"},
        {"the total time runs out", server_.url("/trickle"), 200, "连接超时"},
        {"not a web address", "ftp://127.0.0.1/page", 0, "地址不是 http 或 https 网址"},
        {"no address at all", "", 0, "地址不是 http 或 https 网址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FetchInfo info;
        const std::string body = client.fetch_url_bytes(c.url, &info);
        if (c.reason.empty()) {
            EXPECT_EQ(body, "arrived");
            EXPECT_EQ(info.error, "");
            EXPECT_EQ(info.status, 200);
        } else {
            EXPECT_EQ(body, "");
            EXPECT_EQ(info.error, c.reason);
            EXPECT_EQ(info.status, c.status);
        }
    }
}

TEST_F(Win32HttpTest, RedirectsAreFollowedToWebAddressesOnly) {
    WinHttpClient client;
    struct Case {
        const char* name;
        std::string location;
        std::string body;
        std::string reason;
    };
    const Case cases[] = {
        {"absolute address", server_.url("/hop/1"), "arrived", ""},
        {"path on the same server", "/hop/0", "arrived", ""},
        {"path beside the current one", "hop/0", "arrived", ""},
        {"scheme-relative", "//" + server_.url("/hop/0").substr(7), "arrived", ""},
        {"not a web page", "ftp://127.0.0.1/page", "", "重定向次数过多或重定向到不允许的地址"},
        {"a file", "file:///C:/windows/win.ini", "", "重定向次数过多或重定向到不允许的地址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.set_elsewhere(c.location);
        FetchInfo info;
        EXPECT_EQ(client.fetch_url_bytes(server_.url("/elsewhere"), &info), c.body);
        EXPECT_EQ(info.error, c.reason);
    }
}

TEST_F(Win32HttpTest, TheTotalTimeHoldsAcrossRedirects) {
    // Three redirects, each answered 9 s late: with the default limits (15 s in all, 10 s
    // without a byte), the fetch ends when the 15 s are up, not after the 36 s of all four
    // answers.
    WinHttpClient client;
    FetchInfo info;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(client.fetch_url_bytes(server_.url("/slow-hop/3"), &info), "");
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_EQ(info.error, "连接超时");
    EXPECT_LT(elapsed, 16000u);
}

TEST_F(Win32HttpTest, TheTotalTimeHoldsWhileAnAnswerComesByteByByte) {
    WinHttpClient client;
    FetchInfo info;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(client.fetch_url_bytes(server_.url("/dribbled-hop/3"), &info), "");
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_EQ(info.error, "连接超时");
    EXPECT_LT(elapsed, 16000u);
}

// The program closes while a transfer waits for an answer: the raised stop signal closes the
// request handle, and the blocked call returns with "已取消" long before the server answers; a
// signal raised before the fetch stops it before it connects.
TEST_F(Win32HttpTest, AStopSignalEndsAWaitingTransfer) {
    FetchLimits patient;
    patient.connect_timeout_ms = 60000;
    patient.total_timeout_ms = 120000;
    patient.stall_timeout_ms = 60000;
    WinHttpClient client(patient);
    StopSignal stop;
    FetchInfo info;
    std::string body = "unset";
    std::thread worker([&] { body = client.fetch_url_bytes(server_.url("/hold"), &info, &stop); });
    for (int i = 0; i < 1500 && server_.requests().empty(); ++i) {
        Sleep(20);
    }
    ASSERT_EQ(server_.requests().size(), 1u);
    stop.raise();
    worker.join();
    EXPECT_EQ(body, "");
    EXPECT_EQ(info.error, "\xD2\xD1\xC8\xA1\xCF\xFB");  // "已取消" in GBK

    FetchInfo early;
    EXPECT_EQ(client.fetch_url_bytes(server_.url("/page"), &early, &stop), "");
    EXPECT_EQ(early.error, "\xD2\xD1\xC8\xA1\xCF\xFB");
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(Win32HttpTest, UnreachableServerFailsWithAReason) {
    // A port nobody listens on: bound and closed again.
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(probe);

    WinHttpClient client;
    FetchInfo info;
    EXPECT_EQ(client.fetch_url_bytes(
                  "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tazep", &info),
              "");
    EXPECT_EQ(info.error, "无法连接到服务器");
    EXPECT_EQ(info.status, 0);
}

}  // namespace
}  // namespace quavik
