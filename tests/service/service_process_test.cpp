// Runs the real quavik-service binary and talks HTTP to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(10);

const std::string kServiceBinary = QUAVIK_BINARY_DIR "/quavik-service";

// The update page as published: GBK bytes that are not UTF-8, which must reach the client as
// they stand.
const std::string kTazepBytes =
    "<html><body>tazep\r\n[edition]=2.0[/edition]\r\n[explain]=\xD0\xC2\xB0\xE6[/explain]\r\n"
    "var sogou_ad_width=360;</body></html>";

// A quavik-service process on a free port. Stopped (and reaped) at the latest on destruction.
class ServiceProcess {
  public:
    // `log_path`: where its stderr (the request log) goes; the test's own stderr without one.
    explicit ServiceProcess(std::vector<std::string> args, const std::string& log_path = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> argv_strings = {kServiceBinary};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argv_strings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (!log_path.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (posix_spawn(&pid_, kServiceBinary.c_str(), &actions, nullptr, argv.data(), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        first_line_ = read_first_line(out[0]);
        close(out[0]);
    }

    ~ServiceProcess() {
        if (pid_ > 0 && !exit_status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    const std::string& first_line() const { return first_line_; }

    void signal(int signal_number) const { kill(pid_, signal_number); }

    // The port of "listening on http://127.0.0.1:PORT", or 0.
    int port() const {
        constexpr std::string_view kPrefix = "listening on http://127.0.0.1:";
        if (!first_line_.starts_with(kPrefix)) {
            return 0;
        }
        return std::atoi(first_line_.c_str() + kPrefix.size());
    }

    // Polls until the service answers a request, or the limit has passed.
    bool wait_until_answering() const {
        const auto deadline = Clock::now() + kStartLimit;
        while (Clock::now() < deadline) {
            httplib::Client client("127.0.0.1", port());
            client.set_connection_timeout(1);
            if (client.Get("/")) {
                return true;
            }
            std::this_thread::sleep_for(kPollStep);
        }
        return false;
    }

    // Sends `signal_number` and waits for the process to end; its wait status, or nothing when
    // it did not end in time.
    std::optional<int> stop(int signal_number) {
        kill(pid_, signal_number);
        return wait_for_exit();
    }

    std::optional<int> wait_for_exit() {
        const auto deadline = Clock::now() + kStopLimit;
        while (!exit_status_ && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_status_ = status;
            } else {
                std::this_thread::sleep_for(kPollStep);
            }
        }
        return exit_status_;
    }

  private:
    // The first line on the service's stdout, waiting at most kStartLimit.
    static std::string read_first_line(int fd) {
        std::string line;
        const auto deadline = Clock::now() + kStartLimit;
        while (Clock::now() < deadline) {
            pollfd readable{fd, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) {
                break;
            }
            char c = 0;
            if (read(fd, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

    pid_t pid_ = -1;
    std::string first_line_;
    std::optional<int> exit_status_;
};

class ServiceProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        www_ = fs::path(testing::TempDir()) / ("quavik-service-www-" + std::to_string(getpid()));
        fs::create_directories(www_);
        std::ofstream(www_ / "tazep.html", std::ios::binary) << kTazepBytes;
        std::ofstream(www_ / "index.html", std::ios::binary) << "<!DOCTYPE html><p>index</p>";
    }

    void TearDown() override { fs::remove_all(www_); }

    // With `log_path`, the request log is written there instead of being switched off.
    std::unique_ptr<ServiceProcess> start_service(std::vector<std::string> more_args = {},
                                                  const std::string& log_path = {}) {
        std::vector<std::string> args = {"--port", "0", "--www", www_.string()};
        if (log_path.empty()) {
            args.push_back("--quiet");
        }
        args.insert(args.end(), more_args.begin(), more_args.end());
        auto service = std::make_unique<ServiceProcess>(args, log_path);
        EXPECT_GT(service->port(), 0) << "first line: " << service->first_line();
        EXPECT_TRUE(service->port() > 0 && service->wait_until_answering());
        return service;
    }

    fs::path www_;
};

TEST_F(ServiceProcessTest, AnswersTheNumberSearchAndTheUpdatePage) {
    auto service = start_service();
    httplib::Client client("127.0.0.1", service->port());

    auto search = client.Get("/num.php?shengfenid=10&shiquid=101&lh=AAAA");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->status, 200);
    EXPECT_EQ(search->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(search->body.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(search->body.find("呼和浩特"), std::string::npos);
    EXPECT_NE(search->body.find("<b class=\"hit\">"), std::string::npos);

    auto tazep = client.Get("/tazep");
    ASSERT_TRUE(tazep);
    EXPECT_EQ(tazep->status, 200);
    EXPECT_EQ(tazep->get_header_value("Content-Type"), "text/html; charset=gbk");
    EXPECT_EQ(tazep->body, kTazepBytes);

    auto missing = client.Get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    EXPECT_EQ(service->stop(SIGTERM), std::optional<int>(0));
}

// The Windows browser control renders in its newest mode only when asked: every HTML answer
// says so in a header, and every page the service makes in its first <head> element.
TEST_F(ServiceProcessTest, EveryHtmlAnswerAsksForTheNewestEngine) {
    struct Row {
        const char* name;
        const char* target;
        int status;
        bool page_of_ours;  // made by the service, not a file of <www>
    };
    const Row rows[] = {
        {"numbers", "/num.php?shengfenid=10&shiquid=101&lh=AAAA", 200, true},
        {"bad search", "/num.php?shengfenid=10", 400, true},
        {"not found", "/nothing-here", 404, true},
        {"update page", "/tazep", 200, false},
        {"static page", "/index.html", 200, false},
    };
    auto service = start_service();
    httplib::Client client("127.0.0.1", service->port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto answer = client.Get(row.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        EXPECT_EQ(answer->get_header_value("X-UA-Compatible"), "IE=edge");
        if (row.page_of_ours) {
            EXPECT_NE(answer->body.find(
                          "<head>\n<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"),
                      std::string::npos);
        }
    }
}

TEST_F(ServiceProcessTest, RefusesBadSearchesNamingTheKey) {
    struct Row {
        const char* name;
        const char* target;
        const char* message;
    };
    const Row rows[] = {
        {"unknown city", "/num.php?shengfenid=10&shiquid=999&lh=AAAA",
         "参数 shiquid 无效：市区ID 999 不存在"},
        {"city of another province", "/num.php?shengfenid=11&shiquid=101&lh=AAAA",
         "参数 shiquid 无效：市区ID 101 属于内蒙古地区"},
        {"missing pattern", "/num.php?shengfenid=10&shiquid=101", "缺少参数 lh"},
        {"encoded ampersand stays in the value", "/num.php?shengfenid=10%26shiquid%3D101",
         "参数 shengfenid 无效：“10&amp;shiquid=101”不是省份ID"},
        {"key repeated with the same value",
         "/num.php?shengfenid=10&shengfenid=10&shiquid=101&lh=AAAA", "参数 shengfenid 出现了 2 次"},
        {"key repeated with another value",
         "/num.php?shengfenid=10&shiquid=101&shiquid=102&lh=AAAA", "参数 shiquid 出现了 2 次"},
        {"key repeated through an escape", "/num.php?shengfenid=10&shiquid=101&lh=AAAA&%6ch=AAAA",
         "参数 lh 出现了 2 次"},
    };
    auto service = start_service();
    httplib::Client client("127.0.0.1", service->port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto answer = client.Get(row.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(answer->body.find(row.message), std::string::npos) << answer->body;
    }
}

// A connection to the port that sends half a request and then waits, as a stalled client does.
int open_stalled_connection(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return -1;
    }
    constexpr std::string_view kHalfRequest = "GET /ta";
    EXPECT_EQ(write(fd, kHalfRequest.data(), kHalfRequest.size()),
              static_cast<ssize_t>(kHalfRequest.size()));
    return fd;
}

// A loopback connection to the port, or -1.
int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        return fd;
    }
    if (fd >= 0) {
        close(fd);
    }
    return -1;
}

bool send_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// An HTTP answer as read off the wire.
struct RawAnswer {
    int status = 0;                              // 0: none came in time
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Reads one answer (head and Content-Length body) from `fd`, waiting at most `limit` in all.
RawAnswer read_answer(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    std::string bytes;
    RawAnswer answer;
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    while (Clock::now() < deadline) {
        if (head_end != std::string::npos && bytes.size() >= head_end + 4 + body_length) {
            break;
        }
        pollfd readable{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[8192];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (head_end == std::string::npos &&
            (head_end = bytes.find("\r\n\r\n")) != std::string::npos) {
            std::size_t line_start = bytes.find("\r\n") + 2;
            while (line_start < head_end) {
                const std::size_t line_end = bytes.find("\r\n", line_start);
                const std::string line = bytes.substr(line_start, line_end - line_start);
                const std::size_t colon = line.find(':');
                std::string name = line.substr(0, colon);
                for (char& c : name) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                answer.headers[name] = colon == std::string::npos
                                           ? ""
                                           : line.substr(line.find_first_not_of(' ', colon + 1));
                line_start = line_end + 2;
            }
            body_length =
                static_cast<std::size_t>(std::atoll(answer.header("content-length").c_str()));
        }
    }
    if (head_end == std::string::npos || !bytes.starts_with("HTTP/1.1 ")) {
        return answer;
    }
    answer.status = std::atoi(bytes.c_str() + 9);
    answer.body = bytes.substr(head_end + 4);
    return answer;
}

// Sends `request` on a new connection and reads the answer.
RawAnswer exchange(int port, std::string_view request) {
    const int fd = connect_to(port);
    if (fd < 0 || !send_bytes(fd, request)) {
        if (fd >= 0) {
            close(fd);
        }
        return {};
    }
    RawAnswer answer = read_answer(fd);
    close(fd);
    return answer;
}

// Whether the connection was closed by the service, reading what it still had to say.
bool closed_by_peer(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return true;
        }
    }
    return false;
}

// How a connection ended, once the service had its say.
enum class Ending { kOrderly, kReset, kStillOpen };

// Ends the client's side of a connection whose answer has been read, waits until the connection
// is closed on both sides, and tells whether it ended in order or was reset (the service closed
// its socket with bytes of the client's unread, so the system refused the rest).
Ending ending_of(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + limit;
    for (;;) {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
            return Ending::kReset;
        }
        if (info.tcpi_state == TCP_CLOSE) {
            break;
        }
        if (Clock::now() >= deadline) {
            return Ending::kStillOpen;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
            return Ending::kOrderly;
        }
        if (got < 0) {
            return Ending::kReset;
        }
    }
}

TEST_F(ServiceProcessTest, RefusesOtherMethodsAndLargeBodiesBeforeReadingThem) {
    const std::string search = "/num.php?shengfenid=10&shiquid=101&lh=AAAA";
    const std::string declared_200_mib = "Content-Length: 209715200\r\n";
    struct Row {
        const char* name;
        std::string request;
        int status;
        bool closes;  // the body stays unread, so the connection ends with the answer
    };
    const Row rows[] = {
        {"POST with a small body",
         "POST " + search + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 405, true},
        {"PUT without a body", "PUT /num.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405,
         false},
        {"DELETE", "DELETE /tazep HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
        {"PATCH", "PATCH /index.html HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
        {"TRACE", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
        {"POST of 200 MiB, its start sent",
         "POST /num.php HTTP/1.1\r\nHost: x\r\n" + declared_200_mib + "\r\n" +
             std::string(65536, 'x'),
         413, true},
        {"POST of 200 MiB asking before sending it",
         "POST /num.php HTTP/1.1\r\nHost: x\r\n" + declared_200_mib +
             "Expect: 100-continue\r\n\r\n",
         413, true},
        {"GET declaring 200 MiB",
         "GET " + search + " HTTP/1.1\r\nHost: x\r\n" + declared_200_mib + "\r\n", 413, true},
        {"GET with a body just over the limit",
         "GET " + search + " HTTP/1.1\r\nHost: x\r\nContent-Length: 8193\r\n\r\n" +
             std::string(8193, 'x'),
         413, true},
        {"GET with two lengths",
         "GET " + search +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy",
         400, true},
        {"GET with a small body is answered",
         "GET " + search + " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 200, true},
        {"HEAD", "HEAD " + search + " HTTP/1.1\r\nHost: x\r\n\r\n", 200, false},
    };
    auto service = start_service();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int fd = connect_to(service->port());
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(send_bytes(fd, row.request));
        const RawAnswer answer = read_answer(fd);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.header("x-ua-compatible"), "IE=edge");
        if (row.status == 405) {
            EXPECT_EQ(answer.header("allow"), "GET, HEAD");
        }
        if (row.closes) {
            EXPECT_EQ(answer.header("connection"), "close");
            EXPECT_TRUE(closed_by_peer(fd));
        }
        close(fd);
    }
    // The service is still there for everyone else.
    auto after = httplib::Client("127.0.0.1", service->port()).Get(search);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

// Slow clients that send their request a byte at a time (as in a slow-headers attack).
class TricklingClients {
  public:
    TricklingClients(int port, int count, std::chrono::milliseconds interval)
        : interval_(interval) {
        for (int i = 0; i < count; ++i) {
            const int fd = connect_to(port);
            EXPECT_GE(fd, 0);
            if (fd >= 0) {
                EXPECT_TRUE(send_bytes(fd, kRequest.substr(0, 1)));
                fds_.push_back(fd);
            }
        }
        thread_ = std::thread([this] { trickle(); });
    }

    ~TricklingClients() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_) {
            close(fd);
        }
    }

    TricklingClients(const TricklingClients&) = delete;
    TricklingClients& operator=(const TricklingClients&) = delete;

    const std::vector<int>& fds() const { return fds_; }

  private:
    // One more byte on every connection per interval, until the service answers on it.
    void trickle() {
        std::size_t sent = 1;
        auto next = Clock::now() + interval_;
        while (!stop_) {
            if (Clock::now() < next) {
                std::this_thread::sleep_for(kPollStep);
                continue;
            }
            next += interval_;
            for (int fd : fds_) {
                pollfd answered{fd, POLLIN, 0};
                if (poll(&answered, 1, 0) == 0 && sent < kRequest.size()) {
                    send(fd, kRequest.data() + sent, 1, MSG_NOSIGNAL);
                }
            }
            ++sent;
        }
    }

    static constexpr std::string_view kRequest = "GET /tazep HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::chrono::milliseconds interval_;
    std::vector<int> fds_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST_F(ServiceProcessTest, AnswersOthersWhileSlowClientsTrickleAndCutsThemOff) {
    auto service = start_service();
    TricklingClients slow(service->port(), 8, std::chrono::seconds(2));

    // Eight clients hold a connection each, and a normal search is still answered at once.
    httplib::Client client("127.0.0.1", service->port());
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    auto search = client.Get("/num.php?shengfenid=10&shiquid=101&lh=AAAA");
    ASSERT_TRUE(search) << "no answer within 2 s while slow clients trickle";
    EXPECT_EQ(search->status, 200);

    // Each slow client gets 408 once its request time is over, and its connection ends.
    for (int fd : slow.fds()) {
        const RawAnswer answer = read_answer(fd, std::chrono::seconds(20));
        EXPECT_EQ(answer.status, 408);
        EXPECT_EQ(answer.header("connection"), "close");
        EXPECT_TRUE(closed_by_peer(fd));
    }
    EXPECT_EQ(service->stop(SIGTERM), std::optional<int>(0));
}

// On a kept connection every answer leaves in one write, head and body together, and at once:
// the first read after it arrives holds all of it. (Written in pieces, the rest of an answer
// waited for the client's delayed acknowledgement of the first piece, some 40 ms each time.)
TEST_F(ServiceProcessTest, AnswersOnAKeptConnectionArriveWhole) {
    auto service = start_service();
    const int fd = connect_to(service->port());
    ASSERT_GE(fd, 0);
    const std::string targets[] = {"/num.php?shengfenid=10&shiquid=101&lh=AAAA", "/tazep",
                                   "/num.php?shengfenid=10&shiquid=101&lh=ABAB", "/nothing-here"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(send_bytes(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        pollfd readable{fd, POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 10'000), 1);
        std::string bytes(64 * 1024, '\0');
        const ssize_t got = recv(fd, bytes.data(), bytes.size(), 0);
        ASSERT_GT(got, 0);
        bytes.resize(static_cast<std::size_t>(got));
        const std::size_t head_end = bytes.find("\r\n\r\n");
        ASSERT_NE(head_end, std::string::npos) << "the first read held only: " << bytes;
        const std::size_t length_at = bytes.find("Content-Length: ");
        ASSERT_LT(length_at, head_end);
        const auto length = static_cast<std::size_t>(std::atoll(bytes.c_str() + length_at + 16));
        EXPECT_EQ(bytes.size(), head_end + 4 + length) << "the first read held part of the answer";
        EXPECT_EQ(bytes.find("Connection: close"), std::string::npos);
    }
    close(fd);
}

// A connection that has not sent its request yet keeps its thread; the next one is served at
// once on another, even when a thread freed by an earlier connection is waiting for work.
TEST_F(ServiceProcessTest, ServesANewConnectionWhileAnotherIsSilent) {
    auto service = start_service();  // its first request leaves a thread waiting for work
    const int silent = connect_to(service->port());
    const int asking = connect_to(service->port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(asking, 0);
    ASSERT_TRUE(send_bytes(asking, "GET /tazep HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(read_answer(asking).status, 200);
    // Answered while the silent connection is still open (the service ends it once its wait
    // for a request is over, so an answer that had waited for its thread would come later).
    pollfd ended{silent, POLLIN, 0};
    EXPECT_EQ(poll(&ended, 1, 0), 0) << "the answer waited for the silent connection to end";
    close(asking);
    close(silent);
}

TEST_F(ServiceProcessTest, AnswersConnectionsBeyondItsLimitWith503) {
    // No request before the slow clients: a connection that has just ended may still count
    // for a moment, and the three slow ones must be the only ones.
    ServiceProcess service(
        {"--port", "0", "--www", www_.string(), "--quiet", "--max-connections", "3"});
    ASSERT_GT(service.port(), 0) << service.first_line();
    std::optional<TricklingClients> slow(std::in_place, service.port(), 3, std::chrono::seconds(2));

    const RawAnswer refused = exchange(service.port(), "");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("retry-after"), "1");
    EXPECT_EQ(refused.header("x-ua-compatible"), "IE=edge");

    // A burst of clients that send their request at once, and more after the answer has come:
    // each is told 503 and its connection ends in order. The service reads what they send, so
    // no unread request makes the system reset the connection, which would cost a client its
    // answer (a connection error instead of a 503).
    constexpr std::string_view kRequest = "GET /tazep HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<int> burst;
    for (int i = 0; i < 20; ++i) {
        const int fd = connect_to(service.port());
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(send_bytes(fd, kRequest));
        burst.push_back(fd);
    }
    for (int fd : burst) {
        SCOPED_TRACE("client " + std::to_string(fd));
        const RawAnswer answer = read_answer(fd);
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.header("connection"), "close");
        EXPECT_TRUE(send_bytes(fd, kRequest));
        EXPECT_EQ(ending_of(fd), Ending::kOrderly);
        close(fd);
    }

    // Once the slow clients are gone, there is room again.
    slow.reset();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::optional<int> status;
    while (Clock::now() < deadline) {
        auto answer = httplib::Client("127.0.0.1", service.port()).Get("/tazep");
        if (answer && answer->status != 503) {
            status = answer->status;
            break;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    EXPECT_EQ(status, std::optional<int>(200));
}

// Requests too large to be read whole are refused with a page that quotes the path they asked
// for, cut short.
TEST_F(ServiceProcessTest, RefusesOversizedRequestsQuotingTheirPath) {
    const std::string quoted_path = "无法处理对 /" + std::string(31, 'a') + "… 的请求";
    struct Row {
        const char* name;
        std::string request;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"path of 9000 bytes", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
         414, quoted_path},
        {"path of 40000 bytes", "GET /" + std::string(40000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
         414, quoted_path},
        {"header fields of 40000 bytes",
         "GET /x HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(40000, 'f') + "\r\n\r\n", 431,
         "无法处理对 /x 的请求（HTTP 431）"},
    };
    auto service = start_service();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RawAnswer answer = exchange(service->port(), row.request);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_NE(answer.body.find(row.message), std::string::npos) << answer.body;
        EXPECT_LT(answer.body.size(), 8000u);
    }
}

// The request log goes to a terminal: what a client sends must not become escape sequences or
// reordered text there.
TEST_F(ServiceProcessTest, LogsRequestsWithoutTheirControlAndFormatCharacters) {
    struct Row {
        const char* name;
        std::string request;
        std::string logged;
    };
    const Row rows[] = {
        {"escape sequence in the method", "\x1B[31mGET / HTTP/1.1\r\nHost: x\r\n\r\n",
         "?[31mGET / 400"},
        {"escape sequence in the target", "GET /\x1B[2J HTTP/1.1\r\nHost: x\r\n\r\n",
         "GET /?[2J 404"},
        {"C1 control and bidi override in the target",
         "GET /\xC2\x9B\xE2\x80\xAE HTTP/1.1\r\nHost: x\r\n\r\n", "GET /?? 404"},
        {"request line too long to read", "GET /" + std::string(40000, 'a') + " HTTP/1.1\r\n\r\n",
         "GET /" + std::string(199, 'a') + "… 414"},
    };
    const fs::path log = www_.parent_path() / ("quavik-service-log-" + std::to_string(getpid()));
    auto service = start_service({}, log.string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(exchange(service->port(), row.request).status, 0);
    }
    EXPECT_EQ(service->stop(SIGTERM), std::optional<int>(0));
    // One line per answer, in the order the answers were finished.
    std::ifstream in(log, std::ios::binary);
    const std::string logged = "\n" + std::string{std::istreambuf_iterator<char>(in), {}};
    fs::remove(log);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(logged.find("\n" + row.logged + "\n"), std::string::npos) << logged;
    }
    EXPECT_EQ(logged.find('\x1B'), std::string::npos);
    EXPECT_EQ(logged.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(logged.find("\xE2\x80\xAE"), std::string::npos);
}

TEST_F(ServiceProcessTest, StopsCleanlyOnSigtermAndSigint) {
    struct Row {
        const char* name;
        int signal_number;
        bool stalled_client;
    };
    const Row rows[] = {
        {"SIGTERM while a client stalls mid-request", SIGTERM, true},
        {"SIGINT when idle", SIGINT, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto service = start_service();
        int stalled = -1;
        if (row.stalled_client) {
            stalled = open_stalled_connection(service->port());
            EXPECT_GE(stalled, 0);
            // Connections are accepted in order: once a later one is answered, the stalled one
            // is in a worker's hands.
            EXPECT_TRUE(httplib::Client("127.0.0.1", service->port()).Get("/"));
        }
        EXPECT_EQ(service->stop(row.signal_number), std::optional<int>(0));
        if (stalled >= 0) {
            close(stalled);
        }
        httplib::Client client("127.0.0.1", service->port());
        client.set_connection_timeout(1);
        EXPECT_FALSE(client.Get("/"));
    }
}

TEST(ServiceDefaults, ServesTheRepositoryPagesWithoutWwwOption) {
    std::ifstream in(fs::path(QUAVIK_SOURCE_DIR) / "service/www/tazep.html", std::ios::binary);
    const std::string published{std::istreambuf_iterator<char>(in), {}};
    // The placeholder carries the update section the program reads.
    const std::size_t start = published.find("tazep");
    const std::size_t edition = published.find("[edition]=");
    const std::size_t end = published.find("var sogou_ad_width=360");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(edition, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, edition);
    EXPECT_LT(edition, end);

    ServiceProcess service({"--port", "0", "--quiet"});
    ASSERT_GT(service.port(), 0) << service.first_line();
    ASSERT_TRUE(service.wait_until_answering());
    httplib::Client client("127.0.0.1", service.port());
    auto tazep = client.Get("/tazep");
    ASSERT_TRUE(tazep);
    EXPECT_EQ(tazep->status, 200);
    EXPECT_EQ(tazep->body, published);
    // The start page, as the browser control opens it.
    auto index = client.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_EQ(index->get_header_value("X-UA-Compatible"), "IE=edge");
    EXPECT_NE(index->body.find("<head>\n<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"),
              std::string::npos);
    EXPECT_EQ(service.stop(SIGTERM), std::optional<int>(0));
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Polls `condition` until it holds or the limit has passed.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// Replaces the stock file whole, as an operator's export that writes a new file and renames it.
void replace_file(const fs::path& file, const std::string& bytes) {
    const fs::path part = file.string() + ".part";
    std::ofstream(part, std::ios::binary) << bytes;
    fs::rename(part, file);
}

// Version `version` of a stock: 30 numbers of city 101, each of type AA and noted "v<version>".
std::string stock_version(int version) {
    std::string csv = "号码,省份id,市区id,价格,备注\r\n";
    for (int i = 0; i < 30; ++i) {
        csv += "139" + std::to_string(100000 + version * 100 + i) + "22,10,101," +
               std::to_string(i) + ",v" + std::to_string(version) + "\r\n";
    }
    return csv;
}

// The notes of the numbers on a page, each once.
std::set<std::string> notes_on(const std::string& page) {
    std::set<std::string> notes;
    constexpr std::string_view kOpen = "<span class=\"note\">";
    for (std::size_t at = page.find(kOpen); at != std::string::npos;
         at = page.find(kOpen, at + 1)) {
        const std::size_t start = at + kOpen.size();
        notes.insert(page.substr(start, page.find('<', start) - start));
    }
    return notes;
}

// The operator's file replaced again and again (SIGHUP after each) while a client keeps asking:
// every page is one whole version, never a mix, never the sample, never empty; a broken file in
// between keeps the stock that was served and says why in the log.
TEST_F(ServiceProcessTest, ReloadsTheStockFileWholeWhileRequestsGoOn) {
    const fs::path file = www_ / "stock.csv";
    replace_file(file, stock_version(1));
    const fs::path log = www_ / "service.log";
    auto service = start_service({"--stock", file.string(), "--quiet"}, log.string());
    const std::string search = "/num.php?shengfenid=10&shiquid=101&lh=AA";

    std::atomic<bool> done = false;
    std::atomic<int> answers = 0;
    std::vector<std::string> bad_pages;
    std::thread reader([&] {
        httplib::Client client("127.0.0.1", service->port());
        while (!done) {
            const auto page = client.Get(search);
            const std::set<std::string> notes =
                page ? notes_on(page->body) : std::set<std::string>{};
            if (!page || page->status != 200 || notes.size() != 1 ||
                page->body.find("共 30 个号码可选") == std::string::npos ||
                page->body.find("样例") != std::string::npos) {
                bad_pages.push_back(page ? page->body : "no answer");
            }
            ++answers;
        }
    });
    const auto shows = [&](int version) {
        return wait_until([&] {
            const auto page = httplib::Client("127.0.0.1", service->port()).Get(search);
            return page &&
                   notes_on(page->body) == std::set<std::string>{"v" + std::to_string(version)};
        });
    };
    EXPECT_TRUE(shows(1));
    for (int version = 2; version <= 25; ++version) {
        replace_file(file, stock_version(version));
        service->signal(SIGHUP);
        ASSERT_TRUE(shows(version)) << version;
        if (version == 10) {
            replace_file(file, "号码,省份id,市区id\r\n13900000022,10,101\r\n");
            service->signal(SIGHUP);
            EXPECT_TRUE(wait_until([&] {
                return read_text(log).find(
                           "not loaded: the header (the first row) names no "
                           "price column") != std::string::npos;
            }));
            EXPECT_TRUE(shows(10));
        }
    }
    EXPECT_TRUE(wait_until([&] { return answers > 100; }));
    done = true;
    reader.join();
    EXPECT_TRUE(bad_pages.empty()) << bad_pages.size() << " bad pages, the first:\n"
                                   << (bad_pages.empty() ? "" : bad_pages.front());
    EXPECT_EQ(service->stop(SIGTERM), std::optional<int>(0));
    EXPECT_NE(read_text(log).find("stock " + file.string() +
                                  " (UTF-8): 30 rows read, 30 served, 0 refused"),
              std::string::npos);
}

// A stock file that cannot be loaded at the start leaves the bundled sample in service, said so
// on every page; the file is watched, and once it is fixed its numbers replace the sample.
TEST_F(ServiceProcessTest, ServesTheSampleUntilTheStockFileLoads) {
    const fs::path file = www_ / "stock.csv";
    const fs::path log = www_ / "service.log";
    // The first version holds only bad rows.
    replace_file(file, "号码,省份id,市区id,价格\n1391234567,10,101,1\n13912345678,11,101,1\n");
    auto service = start_service({"--stock", file.string(), "--quiet"}, log.string());
    httplib::Client client("127.0.0.1", service->port());
    const std::string search = "/num.php?shengfenid=10&shiquid=101&lh=AAAA";
    auto sample = client.Get(search);
    ASSERT_TRUE(sample);
    EXPECT_NE(sample->body.find("<p class=\"notice\"><strong>样例数据"), std::string::npos);
    const std::string logged = read_text(log);
    EXPECT_NE(logged.find("line 2: bad number \"1391234567\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("line 3: city of another province city 101 belongs to province 10, "
                          "not 11"),
              std::string::npos);
    EXPECT_NE(logged.find("2 rows read, 0 served, 2 refused (1 bad number, 1 city of another "
                          "province)"),
              std::string::npos);
    EXPECT_NE(logged.find("serving the bundled sample until the file can be loaded"),
              std::string::npos);

    replace_file(file, "号码,省份id,市区id,价格\n13912348888,10,101,1\n");
    EXPECT_TRUE(wait_until([&] {
        const auto page = httplib::Client("127.0.0.1", service->port()).Get(search);
        return page && page->body.find("1391234<b class=\"hit\">8888</b>") != std::string::npos;
    }));
    auto own = client.Get(search);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->body.find("样例"), std::string::npos);
    EXPECT_NE(own->body.find("共 1 个号码可选"), std::string::npos);
    EXPECT_EQ(service->stop(SIGTERM), std::optional<int>(0));
}

TEST(ServiceOptions, RefusesABadListenAddressOrAnEmptyStock) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--listen", "http://x"}, {"--listen", ""}, {"--stock="}}) {
        ServiceProcess service(args);
        EXPECT_EQ(service.first_line(), "");
        const std::optional<int> status = service.wait_for_exit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
    }
}

TEST_F(ServiceProcessTest, FailsWhenThePortIsTaken) {
    auto first = start_service();
    ServiceProcess second(
        {"--port", std::to_string(first->port()), "--www", www_.string(), "--quiet"});
    EXPECT_EQ(second.first_line(), "");
    const std::optional<int> status = second.wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

}  // namespace
