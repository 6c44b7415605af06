#include "server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "pages.h"
#include "requests.h"

namespace quavik {

namespace {

using Clock = Connection::Clock;

// How often a wait looks whether the service is stopping.
constexpr std::chrono::milliseconds kStopCheck{100};

thread_local Connection* t_current_connection = nullptr;
// Set while the accepting thread hands over a connection beyond the limit.
thread_local bool t_over_limit = false;

class CurrentConnection {
  public:
    explicit CurrentConnection(Connection* connection) { t_current_connection = connection; }
    ~CurrentConnection() { t_current_connection = nullptr; }
    CurrentConnection(const CurrentConnection&) = delete;
    CurrentConnection& operator=(const CurrentConnection&) = delete;
};

// cpp-httplib's task queue, one thread per connection up to `limit`; a connection beyond it is
// handed over on the accepting thread itself with t_over_limit set, and answered at once.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}
    ~ConnectionThreads() override { shutdown(); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> task) override {
        std::unique_lock lock(mutex_);
        join_finished();
        if (running_ >= limit_) {
            lock.unlock();
            t_over_limit = true;
            task();
            t_over_limit = false;
            return;
        }
        ++running_;
        Worker& worker = workers_.emplace_back();
        worker.thread = std::thread([this, &worker, task = std::move(task)]() mutable {
            task();
            task = nullptr;
            const std::lock_guard done_lock(mutex_);
            worker.done = true;
            --running_;
        });
    }

    // Waits for every connection to end (each one ends by itself within its limits).
    void shutdown() override {
        std::list<Worker> workers;
        {
            const std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (Worker& worker : workers) {
            if (worker.thread.joinable()) {
                worker.thread.join();
            }
        }
    }

  private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };

    // With mutex_ held: a finished thread has only to return, which needs no lock.
    void join_finished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::size_t running_ = 0;
    std::list<Worker> workers_;  // list: a running thread keeps a reference to its entry
};

std::string_view reason_phrase(int status) {
    switch (status) {
        case 408:
            return "Request Timeout";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// A whole answer that closes the connection, for the answers cpp-httplib does not write.
std::string closing_answer(const PageAnswer& page, std::string_view extra_headers = {}) {
    std::string answer = "HTTP/1.1 " + std::to_string(page.status) + " " +
                         std::string(reason_phrase(page.status)) + "\r\n";
    answer += "Content-Type: text/html; charset=utf-8\r\n";
    answer += "Content-Length: " + std::to_string(page.html.size()) + "\r\n";
    answer += "Connection: close\r\n";
    answer += std::string(kCompatibilityHeader) + ": " + std::string(kCompatibilityValue) + "\r\n";
    answer += extra_headers;
    answer += "\r\n";
    answer += page.html;
    return answer;
}

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* name = reinterpret_cast<sockaddr*>(&address);
    const int got = peer ? getpeername(sock, name, &length) : getsockname(sock, name, &length);
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (got != 0 || getnameinfo(name, length, host, sizeof host, service, sizeof service,
                                NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        ip.clear();
        port = 0;
        return;
    }
    ip = host;
    port = std::atoi(service);
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kStopCheck.count()));
}

}  // namespace

Connection* current_connection() {
    return t_current_connection;
}

Connection::Connection(socket_t sock, const ConnectionLimits& limits,
                       const std::atomic<socket_t>& listener)
    : sock_(sock), limits_(limits), listener_(listener) {}

Connection::~Connection() {
    if (sock_ != INVALID_SOCKET) {
        ::close(sock_);
    }
}

Connection::Wait Connection::wait_readable(Clock::time_point deadline) const {
    for (;;) {
        if (listener_ == INVALID_SOCKET) {
            return Wait::kStopping;
        }
        if (Clock::now() >= deadline) {
            return Wait::kTimedOut;
        }
        pollfd readable{sock_, POLLIN, 0};
        const int ready = poll(&readable, 1, milliseconds_until(deadline));
        if (ready > 0) {
            return Wait::kReady;  // bytes, the end of the stream or an error: read() tells
        }
        if (ready < 0 && errno != EINTR) {
            return Wait::kReady;
        }
    }
}

bool Connection::wait_for_request() {
    if (begin_ < end_) {
        return true;  // the next request came with the previous one
    }
    return wait_readable(Clock::now() + limits_.keep_alive) == Wait::kReady;
}

void Connection::begin_request() {
    deadline_ = Clock::now() + limits_.request_time;
    answered_ = false;
    close_after_answer_ = false;
    head_bytes_ = 0;
    head_complete_ = false;
    line_complete_ = false;
    line_length_ = 0;
    request_start_.clear();
}

bool Connection::is_readable() const {
    if (begin_ < end_) {
        return true;
    }
    if (cut_ != ReadCut::kNone) {
        return false;
    }
    switch (wait_readable(deadline_)) {
        case Wait::kReady:
            return true;
        case Wait::kTimedOut:
            cut_ = ReadCut::kTime;
            return false;
        case Wait::kStopping:
            cut_ = ReadCut::kStopping;
            return false;
    }
    return false;
}

ssize_t Connection::read(char* ptr, size_t size) {
    if (cut_ != ReadCut::kNone) {
        return -1;
    }
    if (begin_ == end_) {
        for (;;) {
            if (!is_readable()) {
                return -1;
            }
            const ssize_t got = recv(sock_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (got > 0) {
                begin_ = 0;
                end_ = static_cast<std::size_t>(got);
                break;
            }
            if (got == 0) {
                return 0;  // the client closed its side
            }
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                return -1;
            }
        }
    }
    return take(ptr, size);
}

ssize_t Connection::take(char* ptr, std::size_t size) {
    std::size_t count = std::min(size, end_ - begin_);
    if (!head_complete_) {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = buffer_[begin_ + i];
            if (++head_bytes_ > limits_.head_bytes) {
                cut_ = ReadCut::kHeadSize;
                return -1;
            }
            if (request_start_.size() < kRecordedBytes) {
                request_start_ += c;
            }
            if (c == '\n') {
                line_complete_ = true;
                if (line_length_ == 0) {
                    head_complete_ = true;  // the empty line after the header fields
                    count = i + 1;
                    break;
                }
                line_length_ = 0;
            } else if (c != '\r') {
                ++line_length_;
            }
        }
    }
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
}

bool Connection::is_writable() const {
    const Clock::time_point deadline = Clock::now() + limits_.write_time;
    for (;;) {
        pollfd writable{sock_, POLLOUT, 0};
        if (poll(&writable, 1, milliseconds_until(deadline)) > 0) {
            return (writable.revents & (POLLERR | POLLHUP)) == 0;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
    }
}

bool Connection::send_all(std::string_view bytes) {
    const Clock::time_point deadline = Clock::now() + limits_.write_time;
    while (!bytes.empty()) {
        const ssize_t sent = send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pollfd writable{sock_, POLLOUT, 0};
        poll(&writable, 1, milliseconds_until(deadline));
    }
    return true;
}

void Connection::send_now(std::string_view bytes) {
    (void)send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

ssize_t Connection::write(const char* ptr, size_t size) {
    answered_ = true;
    return send_all({ptr, size}) ? static_cast<ssize_t>(size) : -1;
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
    address_of(sock_, true, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
    address_of(sock_, false, ip, port);
}

void Connection::close(bool drain) {
    if (sock_ == INVALID_SOCKET) {
        return;
    }
    if (drain) {
        // Our side is done; what the client still sends is dropped until it closes its side or
        // the moment is over. Closing with unread bytes would reset the connection, and the
        // client could lose the answer before reading it.
        shutdown(sock_, SHUT_WR);
        const Clock::time_point deadline = Clock::now() + limits_.linger;
        char scratch[4096];
        while (wait_readable(deadline) == Wait::kReady) {
            const ssize_t got = recv(sock_, scratch, sizeof scratch, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
    }
    shutdown(sock_, SHUT_RDWR);
    ::close(sock_);
    sock_ = INVALID_SOCKET;
}

ServiceServer::ServiceServer(const ConnectionLimits& limits) : limits_(limits) {
    new_task_queue = [this] { return new ConnectionThreads(limits_.max_connections); };
    set_keep_alive_max_count(limits_.max_requests);
    set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits_.keep_alive).count()));
}

void ServiceServer::set_request_log(RequestLog log) {
    log_ = std::move(log);
    if (!log_) {
        set_logger(nullptr);
        return;
    }
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // A request line too long to be read has no method or target in `req`.
        const Connection* connection = current_connection();
        if (req.method.empty() && req.target.empty() && connection != nullptr) {
            const RequestLineStart start = request_line_start(connection->request_start());
            log_(start.method, start.target, res.status);
            return;
        }
        log_(req.method, req.target, res.status);
    });
}

bool ServiceServer::process_and_close_socket(socket_t sock) {
    if (t_over_limit) {
        refuse_connection(sock);
        return true;
    }
    Connection connection(sock, limits_, svr_sock_);
    const CurrentConnection current(&connection);
    bool served = false;
    for (std::size_t count = 0; count < limits_.max_requests; ++count) {
        if (svr_sock_ == INVALID_SOCKET || !connection.wait_for_request()) {
            break;
        }
        connection.begin_request();
        bool client_closes = false;
        const bool last = count + 1 == limits_.max_requests;
        served = process_request(connection, last, client_closes, nullptr);
        const ReadCut cut = connection.read_cut();
        if ((cut == ReadCut::kTime || cut == ReadCut::kHeadSize) && !connection.answered()) {
            answer_cut_request(connection);
        }
        if (!served || client_closes || cut != ReadCut::kNone ||
            connection.closing_after_answer()) {
            break;
        }
    }
    const ReadCut cut = connection.read_cut();
    connection.close(connection.closing_after_answer() || cut == ReadCut::kTime ||
                     cut == ReadCut::kHeadSize);
    return served;
}

void ServiceServer::answer_cut_request(Connection& connection) {
    int status = 408;
    if (connection.read_cut() == ReadCut::kHeadSize) {
        status = connection.request_line_complete() ? 431 : 414;
    }
    const RequestLineStart start = request_line_start(connection.request_start());
    connection.send_all(closing_answer(error_page(status, path_of_target(start.target))));
    if (log_) {
        log_(start.method, start.target, status);
    }
}

void ServiceServer::refuse_connection(socket_t sock) {
    // On the accepting thread: nothing here may wait.
    Connection connection(sock, limits_, svr_sock_);
    connection.send_now(closing_answer(busy_page(), "Retry-After: 1\r\n"));
    if (log_) {
        log_("-", "-", 503);
    }
    connection.close(false);
}

}  // namespace quavik
