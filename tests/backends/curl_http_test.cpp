// The libcurl client against a local server that misbehaves in every way the network can.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include <gtest/gtest.h>

#include "backends/curl/curl_http.h"
#include "support/fetch_bounds.h"

namespace quavik {
namespace {

using namespace std::chrono_literals;

// 50 << 20 is 52,428,800 bytes. The oversize fault cases use the default limits and expect "页面过大",
// so the default cap must stay below this.
constexpr std::size_t kFiftyMegabytes = 50u << 20;

// A window-bits value of 15 + 16 makes zlib write a gzip wrapper instead of a zlib one, which is
// what a "Content-Encoding: gzip" body needs. The output is sized by deflateBound so that one
// Z_FINISH call completes, then trimmed to total_out.
std::string gzip(const std::string& data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Handlers that must not answer wait here until the test is over.
class Gate {
  public:
    // TearDown calls this before stopping the server, so handlers parked in wait() can return.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns once the gate is open, or after 30 s at most. The predicate covers spurious
    // wake-ups, and also an open() that ran before the wait began.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [this] { return open_; });  // a bound against a stuck test
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A port on which nothing listens: bound, so nobody else takes it, but not listening.
class ClosedPort {
  public:
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname reads
    // back. Since listen() is never called, a connect to that port is refused, which the "server
    // down" case relies on.
    ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port again.
    ~ClosedPort() { close(fd_); }
    int port() const { return port_; }

  private:
    int fd_;
    int port_ = 0;
};

class CurlFetch : public ::testing::Test {
  protected:
    // Handlers are registered before binding. The server listens on its own thread, and setup
    // waits up to 10 s for it to be running.
    void SetUp() override {
        // The server writes into sockets that the client closes early.
        signal(SIGPIPE, SIG_IGN);
        setenv("no_proxy", "127.0.0.1", 1);  // the local server is never reached via a proxy
        add_handlers();
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only stops a server that has started; wait until it has.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(server_.is_running());
    }
    // The gate must open before stop(). Otherwise handlers blocked on it would hold the server's
    // shutdown for up to their 30 s bound.
    void TearDown() override {
        gate_.open();
        server_.stop();
        if (listener_.joinable()) {
            listener_.join();
        }
    }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    void add_handlers() {
        // The request headers are copied under the lock on the server thread; the page test reads
        // them after its fetch returns.
        server_.Get("/page", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(requests_mutex_);
                last_request_headers_ = request.headers;
            }
            response.set_content("<html>tazep 页面</html>", "text/html; charset=gbk");
        });
        server_.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(gzip("a gzipped page"), "text/html");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/page");
        });
        server_.Get("/404", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        server_.Get("/500", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        server_.Get("/to-ftp", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1/pub");
        });
        server_.Get("/nowhere", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;  // a redirect that names no target
            response.set_content("moved", "text/plain");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        // The counter tells the stop-signal test that the request has reached the server and is
        // now waiting.
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
            ++held_requests_;
            gate_.wait();
            response.set_content("late", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            gate_.wait();
            response.set_content("too late", "text/plain");
        });
        // The response announces 1000 bytes and sends 6. It then blocks until the test ends and
        // aborts, so the client sees headers and a partial body followed by silence.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                1000, "text/html",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write("<html>", 6);
                        return true;
                    }
                    gate_.wait();
                    return false;
                });
        });
        // Chunked, so no length is announced: 64 KiB blocks until 50 MiB have gone. `sent` lives
        // in the lambda's own mutable capture. Returning the write's result ends the stream once
        // the client hangs up.
        server_.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "text/html", [sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                    static const std::string block(64 * 1024, 'x');
                    if (sent >= kFiftyMegabytes) {
                        sink.done();
                        return true;
                    }
                    sent += block.size();
                    return sink.write(block.data(), block.size());
                });
        });
        // Here the full 50 MiB is announced in Content-Length, so the client can refuse the page
        // from the header alone.
        server_.Get("/huge-length", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                kFiftyMegabytes, "text/html",
                [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    static const std::string block(64 * 1024, 'x');
                    return sink.write(block.data(), std::min(length, block.size()));
                });
        });
        // Sends 500 of the 1000 announced bytes, then fails the provider, which drops the
        // connection.
        server_.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                1000, "text/html", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        return false;  // the connection drops after half the body
                    }
                    const std::string half(500, 'x');
                    return sink.write(half.data(), half.size());
                });
        });
        // 50 MiB of zero bytes compresses to a small body, so the size cap has to count decoded
        // bytes. `static` makes the compression run once for all requests.
        server_.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
            static const std::string bomb = gzip(std::string(kFiftyMegabytes, '\0'));
            response.set_header("Content-Encoding", "gzip");
            response.set_content(bomb, "text/html");
        });
        // The body is never meant to be decoded. The case expects the client to refuse the "br"
        // coding itself.
        server_.Get("/brotli", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "br");
            response.set_content("\x0b\x02\x80hello\x03", "text/html");
        });
        // The body is exactly n bytes, taken from the query. The handler throws if `n` is missing
        // or not a number.
        server_.Get("/exact", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(std::stoul(request.get_param_value("n")), 'x'),
                                 "text/plain");
        });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread listener_;
    Gate gate_;
    // Atomic, because the server thread increments it while the test thread polls it.
    std::atomic<int> held_requests_{0};
    std::mutex requests_mutex_;
    httplib::Headers last_request_headers_;
};

// The policy's bounds, as libcurl's options carry them: the same rows as the WinHTTP client's.
TEST(CurlBounds, TakeThePolicysBounds) {
    // Each libcurl option is turned back into the shared FetchBounds shape and compared with the
    // common table. Redirects count as 0 when following is off, whatever max_redirects holds.
    for (const testing::FetchBoundsCase& c : testing::kFetchBoundsCases) {
        SCOPED_TRACE(c.name);
        const CurlBounds curl = curl_bounds(c.limits);
        EXPECT_EQ(curl.low_speed_limit, 1);  // a stall is less than a byte a second
        const testing::FetchBounds taken{
            .connect_ms = static_cast<int>(curl.connect_timeout_ms),
            .total_ms = static_cast<int>(curl.timeout_ms),
            .stall_ms = static_cast<int>(curl.low_speed_time_s * 1000),
            .max_bytes = static_cast<std::size_t>(curl.max_file_size),
            .redirects = curl.follow_location != 0 ? curl.max_redirects : 0,
        };
        EXPECT_EQ(taken, c.bounds);
    }
    // libcurl counts the stall in whole seconds: a part of one is rounded up, to at least one.
    EXPECT_EQ(curl_bounds({.stall_timeout_ms = 1500}).low_speed_time_s, 2);
    EXPECT_EQ(curl_bounds({.stall_timeout_ms = 0}).low_speed_time_s, 1);
}

// The error is preset so the test can show that a successful fetch clears it.
TEST_F(CurlFetch, ReadsAPageFromTheServer) {
    CurlHttpClient client;
    FetchInfo info;
    info.error = "stale";
    EXPECT_EQ(client.fetch_url_bytes(url("/page"), &info), "<html>tazep 页面</html>");
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.content_type, "text/html; charset=gbk");

    // Never from a cache, and only identity or gzip bodies asked for.
    std::lock_guard lock(requests_mutex_);
    // A missing header reads "(none)", so a failed check names the absence instead of showing an
    // empty string.
    const auto header = [&](const char* name) {
        const auto found = last_request_headers_.find(name);
        return found == last_request_headers_.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(header("Cache-Control"), "no-cache");
    EXPECT_EQ(header("Pragma"), "no-cache");
    EXPECT_EQ(header("Accept-Encoding"), "gzip");
}

TEST_F(CurlFetch, FollowsAnHttpRedirectAndDecodesGzip) {
    CurlHttpClient client;
    FetchInfo info;
    EXPECT_EQ(client.fetch_url_bytes(url("/redirect"), &info), "<html>tazep 页面</html>");
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(client.fetch_url_bytes(url("/gzip"), &info), "a gzipped page");
    EXPECT_EQ(info.error, "");
}

// The cap includes its own size: 1000 bytes pass, and 1001 give an empty body and the size error.
TEST_F(CurlFetch, TheCapAllowsExactlyItsSize) {
    CurlHttpClient client(FetchLimits{.max_bytes = 1000});
    FetchInfo info;
    EXPECT_EQ(client.fetch_url_bytes(url("/exact?n=1000"), &info).size(), 1000u);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(client.fetch_url_bytes(url("/exact?n=1001"), &info).size(), 0u);
    EXPECT_EQ(info.error, "页面过大");
}

struct FaultCase {
    const char* name;
    std::string path;  // on the test server, or a whole URL when it has a scheme
    FetchLimits limits;
    const char* reason;
    long status;
};

// Every case must return an empty body, an error containing the reason (found by substring, so
// extra detail may follow), and a status. The status is 0 when no HTTP response came, else the
// last one received. "stall", "cut" and the size cases report 200 because headers had arrived. A
// 302 with no Location is reported as a plain server error.
TEST_F(CurlFetch, EveryFaultIsAnEmptyAnswerWithAReason) {
    const ClosedPort closed;
    const FaultCase cases[] = {
        {"server down",
         "http://127.0.0.1:" + std::to_string(closed.port()) + "/tazep",
         {},
         "无法连接到服务器",
         0},
        {"never answers", "/slow", {.total_timeout_ms = 300}, "连接超时", 0},
        // libcurl averages the speed over a few seconds: the first bytes keep it above one a
        // second for a while after the stall begins.
        {"stalls in the middle of the body",
         "/stall",
         {.total_timeout_ms = 60000, .stall_timeout_ms = 1000},
         "连接超时",
         200},
        {"50 MB without a length", "/huge", {}, "页面过大", 200},
        {"50 MB announced by Content-Length", "/huge-length", {}, "页面过大", 200},
        {"gzip bomb", "/bomb", {}, "页面过大", 200},
        {"a coding other than gzip", "/brotli", {}, "不支持的压缩方式", 200},
        {"cut off in the middle of the body", "/cut", {}, "连接中断", 200},
        {"not found", "/404", {}, "服务器返回错误 404", 404},
        {"server error", "/500", {}, "服务器返回错误 500", 500},
        {"redirect to file:", "/to-file", {}, "重定向到不允许的地址", 302},
        {"redirect to ftp:", "/to-ftp", {}, "重定向到不允许的地址", 302},
        {"a redirect without a target", "/nowhere", {}, "服务器返回错误 302", 302},
        {"endless redirects", "/loop", {}, "重定向次数过多", 302},
        {"a file: URL to begin with", "file:///etc/passwd", {}, "不是 http 或 https", 0},
        {"a malformed URL", "http://[zz/", {}, "地址无效", 0},
    };
    // A fresh client per case, so each case's limits apply only to that case.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        CurlHttpClient client(c.limits);
        FetchInfo info;
        // Paths starting with '/' go to the test server; anything else is used as the whole URL.
        const std::string target = c.path.starts_with("/") ? url(c.path) : c.path;
        const std::string body = client.fetch_url_bytes(target, &info);
        EXPECT_TRUE(body.empty()) << body.size() << " bytes came back";
        EXPECT_NE(info.error.find(c.reason), std::string::npos) << info.error;
        EXPECT_EQ(info.status, c.status);
    }
}

// Four threads share one client and alternate plain and gzip pages for 5 rounds each. Each thread
// writes only its own slot, and all 20 fetches must succeed.
TEST_F(CurlFetch, WorkerThreadsFetchAtTheSameTime) {
    CurlHttpClient client;
    std::vector<std::thread> workers;
    std::vector<int> successes(4, 0);
    for (std::size_t i = 0; i < successes.size(); ++i) {
        workers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                FetchInfo info;
                if (client.fetch_url_bytes(url(round % 2 == 0 ? "/page" : "/gzip"), &info) != "" &&
                    info.error.empty()) {
                    ++successes[i];
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(successes, std::vector<int>(4, 5));
}

// The program closes while a transfer waits for a server that does not answer: the transfer
// ends with "已取消" when the stop signal is raised, long before its own time limits; a signal
// raised before the fetch stops it before it connects.
TEST_F(CurlFetch, AStopSignalEndsAWaitingTransfer) {
    // The limits are far longer than the test, so a quick end can only come from the stop signal.
    const FetchLimits patient{
        .connect_timeout_ms = 60000, .total_timeout_ms = 120000, .stall_timeout_ms = 60000};
    {
        CurlHttpClient client(patient);
        StopSignal stop;
        FetchInfo info;
        std::string body = "unset";
        std::thread worker([&] { body = client.fetch_url_bytes(url("/hold"), &info, &stop); });
        // Raised while the transfer waits: the server has the request.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Polls until the handler has counted the request. Raising the signal earlier would test
        // the before-the-fetch path instead.
        while (held_requests_.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(held_requests_.load(), 1);
        stop.raise();
        worker.join();
        EXPECT_EQ(body, "");
        EXPECT_EQ(info.error, "已取消");
    }
    // A signal already raised: the fetch returns empty at once, with the same reason.
    StopSignal raised;
    raised.raise();
    FetchInfo info;
    EXPECT_EQ(CurlHttpClient().fetch_url_bytes(url("/page"), &info, &raised), "");
    EXPECT_EQ(info.error, "已取消");
}

}  // namespace
}  // namespace quavik
