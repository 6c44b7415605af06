#pragma once
// The service's HTTP server: cpp-httplib parses and routes each request; this class owns the
// connections. Each connection runs on a thread of its own, up to a limit (a connection beyond
// it is answered 503 at once, and the accepting thread never waits on it), and reads each
// request against a deadline and a bound on the size of its head. A client that trickles its
// request, or never ends it, therefore holds one thread for a few seconds and keeps no one else
// waiting.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "requests.h"

namespace quavik {

struct ConnectionLimits {
    std::size_t max_connections = 32;              // open at once; more are answered 503
    std::chrono::milliseconds request_time{5000};  // a request's first byte to its last
    std::chrono::milliseconds keep_alive{1000};    // idle wait for the next request
    std::size_t max_requests = 5;                  // requests on one connection
    std::size_t head_bytes = 16 * 1024;            // request line and header fields
    std::chrono::milliseconds write_time{5000};    // for an answer to be taken
    std::chrono::milliseconds linger{1000};        // reading what a client still sends, at close
};

// Why the reading of a request stopped before its end.
enum class ReadCut {
    kNone,
    kTime,      // the request time ran out
    kHeadSize,  // the request line and header fields grew past their bound
    kStopping,  // the service is stopping
};

// One client connection, as cpp-httplib reads and writes it and as the request handlers see it.
class Connection final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    Connection(socket_t sock, const ConnectionLimits& limits,
               const std::atomic<socket_t>& listener);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits, at most the keep-alive time, for the next request to begin. False when the client
    // closed the connection or stayed idle, or the service is stopping.
    bool wait_for_request();
    // Starts the deadline and the head count of the request whose first bytes have come.
    void begin_request();

    ReadCut read_cut() const { return cut_; }
    // Whether any byte of an answer to the current request has been written.
    bool answered() const { return answered_; }
    // The first bytes of the current request as received (at most RequestHead::kRecordedBytes).
    std::string_view request_start() const { return head_.start(); }
    // Whether the request line, the first line of the request, came whole.
    bool request_line_complete() const { return head_.line_complete(); }
    // Whether the request's head, up to the empty line after its header fields, has been read.
    bool head_complete() const { return head_.complete(); }

    // Ends the connection once the current answer is out, whatever the client asked for (the
    // body it sent, if any, stays unread).
    void close_after_answer() { close_after_answer_ = true; }
    bool closing_after_answer() const { return close_after_answer_; }

    // Sends all of `bytes` within the write time.
    bool send_all(std::string_view bytes);
    // Sends what write() has gathered. An answer's head and body are gathered and leave
    // together (TCP_NODELAY sends every write as it comes, and a head alone would be a segment
    // of its own).
    bool flush();
    // Closes the connection. With `drain`, first says so to the client and reads and drops what
    // it still sends for a moment, so that an answer it has not read yet reaches it.
    void close(bool drain);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    using httplib::Stream::write;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

  private:
    enum class Wait { kReady, kTimedOut, kStopping };
    Wait wait_readable(Clock::time_point deadline) const;
    // Hands out at most `size` buffered bytes, counting and recording those of the head.
    ssize_t take(char* ptr, std::size_t size);

    // What write() gathers before it sends; more leaves at once.
    static constexpr std::size_t kWriteBuffer = 16 * 1024;

    socket_t sock_;
    const ConnectionLimits& limits_;
    const std::atomic<socket_t>& listener_;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Clock::time_point deadline_;
    mutable ReadCut cut_ = ReadCut::kNone;
    bool answered_ = false;
    bool close_after_answer_ = false;
    RequestHead head_;     // of the current request
    std::string pending_;  // written, not yet sent
    bool write_failed_ = false;
};

// The connection whose request the calling thread is handling; null on any other thread.
Connection* current_connection();

class Refusals;

class ServiceServer final : public httplib::Server {
  public:
    // Called for every answer, cpp-httplib's and those the connections give themselves.
    using RequestLog =
        std::function<void(std::string_view method, std::string_view target, int status)>;

    explicit ServiceServer(const ConnectionLimits& limits);
    ~ServiceServer() override;
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // Listens on `host` (a numeric address) and `port` (0: the system picks one); the port it
    // listens on, or nothing with `error` set. listen_after_bind() then serves.
    std::optional<int> listen_on_address(const std::string& host, int port, std::string* error);

    // Logs every answer through `log`; without it (the default) nothing is logged.
    void set_request_log(RequestLog log);

  private:
    bool process_and_close_socket(socket_t sock) override;
    // Answers a request whose reading was cut (408, 414 or 431) and logs it.
    void answer_cut_request(Connection& connection);
    // A connection beyond the limit: 503 at once, without reading its request.
    void refuse_connection(socket_t sock);

    ConnectionLimits limits_;
    RequestLog log_;
    const std::string busy_answer_;  // the whole 503 answer, made once
    std::unique_ptr<Refusals> refusals_;
};

}  // namespace quavik
