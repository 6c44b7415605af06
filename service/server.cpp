#include "server.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "pages.h"
#include "requests.h"
#include "service_system.h"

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

// cpp-httplib's task queue: each connection on a thread of its own, up to `limit` at once; a
// connection beyond it is handed over on the accepting thread itself with t_over_limit set, and
// answered at once. A thread whose connection has ended waits a while for the next one, so a
// busy service does not make a thread for every connection.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}
    ~ConnectionThreads() override { shutdown(); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> task) override {
        std::unique_lock lock(mutex_);
        join_finished();
        if (busy_ >= limit_) {
            lock.unlock();
            t_over_limit = true;
            task();
            t_over_limit = false;
            return;
        }
        ++busy_;
        if (idle_ > 0) {
            --idle_;  // a waiting thread takes it
            tasks_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
        Worker& worker = workers_.emplace_back();
        worker.thread = std::thread(
            [this, &worker, task = std::move(task)]() mutable { work(worker, std::move(task)); });
    }

    // Waits for every connection to end (each one ends by itself within its limits).
    void shutdown() override {
        std::list<Worker> workers;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            workers.swap(workers_);
        }
        wake_.notify_all();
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
    // How long a thread without a connection waits for the next one before it ends.
    static constexpr std::chrono::seconds kIdleKeep{5};

    void work(Worker& self, std::function<void()> task) {
        for (;;) {
            task();
            task = nullptr;
            std::unique_lock lock(mutex_);
            --busy_;
            ++idle_;
            const bool woken =
                wake_.wait_for(lock, kIdleKeep, [this] { return !tasks_.empty() || stopping_; });
            if (!woken || tasks_.empty()) {
                --idle_;  // no connection came for it
                self.done = true;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
    }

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
    std::condition_variable wake_;
    std::size_t busy_ = 0;  // connections being served
    std::size_t idle_ = 0;  // threads waiting for a connection, less those handed one
    bool stopping_ = false;
    std::deque<std::function<void()>> tasks_;  // connections handed to waiting threads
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

// The time left until `deadline`, in steps of at most kStopCheck.
std::chrono::milliseconds wait_step(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), kStopCheck);
}

}  // namespace

Connection* current_connection() {
    return t_current_connection;
}

Connection::Connection(socket_t sock, const ConnectionLimits& limits,
                       const std::atomic<socket_t>& listener)
    : sock_(sock), limits_(limits), listener_(listener), head_(limits.head_bytes) {
    prepare_connection(sock_);
}

Connection::~Connection() {
    if (sock_ != INVALID_SOCKET) {
        close_socket(sock_);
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
        // Bytes, the end of the stream or an error: read() tells.
        if (wait_socket(sock_, false, wait_step(deadline))) {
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
    head_ = RequestHead(limits_.head_bytes);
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
        // What was written so far goes out first: the client may wait for it ("100 Continue")
        // before it sends more.
        if (!flush()) {
            return -1;
        }
        for (;;) {
            if (!is_readable()) {
                return -1;
            }
            const long got = receive_now(sock_, buffer_, sizeof buffer_);
            if (got > 0) {
                begin_ = 0;
                end_ = static_cast<std::size_t>(got);
                break;
            }
            if (got == 0) {
                return 0;  // the client closed its side
            }
            if (got == kSocketFailed) {
                return -1;
            }
        }
    }
    return take(ptr, size);
}

ssize_t Connection::take(char* ptr, std::size_t size) {
    const std::size_t count =
        head_.take(std::string_view(buffer_ + begin_, std::min(size, end_ - begin_)));
    if (count == RequestHead::kPastBound) {
        cut_ = ReadCut::kHeadSize;
        return -1;
    }
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
}

bool Connection::is_writable() const {
    const Clock::time_point deadline = Clock::now() + limits_.write_time;
    for (;;) {
        bool failed = false;
        if (wait_socket(sock_, true, wait_step(deadline), &failed)) {
            return !failed;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
    }
}

bool Connection::send_all(std::string_view bytes) {
    const Clock::time_point deadline = Clock::now() + limits_.write_time;
    while (!bytes.empty()) {
        const long sent = send_now(sock_, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent == kSocketFailed || Clock::now() >= deadline) {
            return false;
        }
        wait_socket(sock_, true, wait_step(deadline));
    }
    return true;
}

ssize_t Connection::write(const char* ptr, size_t size) {
    answered_ = true;
    if (write_failed_) {
        return -1;
    }
    pending_.append(ptr, size);
    if (pending_.size() >= kWriteBuffer && !flush()) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

bool Connection::flush() {
    if (!pending_.empty()) {
        write_failed_ = write_failed_ || !send_all(pending_);
        pending_.clear();
    }
    return !write_failed_;
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
    socket_address(sock_, true, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const {
    socket_address(sock_, false, ip, port);
}

void Connection::close(bool drain) {
    if (sock_ == INVALID_SOCKET) {
        return;
    }
    flush();
    if (drain) {
        // Our side is done; what the client still sends is dropped until it closes its side or
        // the moment is over. Closing with unread bytes would reset the connection, and the
        // client could lose the answer before reading it.
        end_sending(sock_);
        const Clock::time_point deadline = Clock::now() + limits_.linger;
        char scratch[4096];
        while (wait_readable(deadline) == Wait::kReady) {
            const long got = receive_now(sock_, scratch, sizeof scratch);
            if (got == 0 || got == kSocketFailed) {
                break;
            }
        }
    }
    close_socket(sock_);
    sock_ = INVALID_SOCKET;
}

// Connections beyond the limit, once answered 503: this thread reads and drops what each client
// still sends until it closes its side (or the linger time is over), then closes the socket.
// Closing at once, with the request unread, would reset the connection, and the client could
// lose the answer before reading it. The accepting thread only hands the socket over.
class Refusals {
  public:
    explicit Refusals(std::chrono::milliseconds linger)
        : linger_(linger), thread_([this] { run(); }) {}
    ~Refusals() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Refusals(const Refusals&) = delete;
    Refusals& operator=(const Refusals&) = delete;

    void hand_over(socket_t sock) {
        {
            const std::lock_guard lock(mutex_);
            incoming_.push_back({sock, Clock::now() + linger_});
        }
        wake_.notify_one();
    }

  private:
    struct Held {
        socket_t sock;
        Clock::time_point until;
    };
    // More refused connections than this at once (a flood) are closed at once, oldest first.
    static constexpr std::size_t kMostHeld = 1024;
    static constexpr std::chrono::milliseconds kLook{10};

    void run() {
        std::vector<Held> held;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !incoming_.empty() || !held.empty(); });
                if (stopping_) {
                    break;
                }
                held.insert(held.end(), incoming_.begin(), incoming_.end());
                incoming_.clear();
            }
            if (held.size() > kMostHeld) {
                const auto excess = static_cast<std::ptrdiff_t>(held.size() - kMostHeld);
                for (auto it = held.begin(); it != held.begin() + excess; ++it) {
                    close_socket(it->sock);
                }
                held.erase(held.begin(), held.begin() + excess);
            }
            drain(held);
        }
        const std::lock_guard lock(mutex_);
        held.insert(held.end(), incoming_.begin(), incoming_.end());
        for (const Held& entry : held) {
            close_socket(entry.sock);
        }
    }

    // Reads what has come on every held connection; closes those that are done.
    void drain(std::vector<Held>& held) {
        std::vector<socket_t> socks;
        for (const Held& entry : held) {
            socks.push_back(entry.sock);
        }
        const std::vector<bool> ready = wait_any_readable(socks, kLook);
        const Clock::time_point now = Clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < held.size(); ++i) {
            bool done = now >= held[i].until;
            while (ready[i] && !done) {
                char scratch[4096];
                const long got = receive_now(held[i].sock, scratch, sizeof scratch);
                done = got == 0 || got == kSocketFailed;
                if (got == kSocketWouldWait) {
                    break;
                }
            }
            if (done) {
                close_socket(held[i].sock);
            } else {
                held[kept++] = held[i];
            }
        }
        held.resize(kept);
    }

    const std::chrono::milliseconds linger_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Held> incoming_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the members above are ready
};

ServiceServer::ServiceServer(const ConnectionLimits& limits)
    : limits_(limits),
      busy_answer_(closing_answer(busy_page(), "Retry-After: 1\r\n")),
      refusals_(std::make_unique<Refusals>(limits.linger)) {
    new_task_queue = [this] { return new ConnectionThreads(limits_.max_connections); };
    set_keep_alive_max_count(limits_.max_requests);
    set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits_.keep_alive).count()));
    // The accepting thread waits for a connection in steps (on Windows it would otherwise turn
    // without pause); a stop closes the listening socket and ends the wait.
    const auto step = std::chrono::duration_cast<std::chrono::microseconds>(kStopCheck);
    set_idle_interval(0, step.count());
}

ServiceServer::~ServiceServer() = default;

std::optional<int> ServiceServer::listen_on_address(const std::string& host, int port,
                                                    std::string* error) {
    const std::optional<socket_t> sock = listen_on(host, port, error);
    if (!sock) {
        return std::nullopt;
    }
    svr_sock_ = *sock;
    return local_port(*sock);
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
        // The answer leaves in one piece, head and body together.
        served = connection.flush() && served;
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
    // On the accepting thread: nothing here may wait. The answer fits the socket's send buffer
    // and leaves at once; the client's request is read, and the socket closed, by refusals_.
    prepare_connection(sock);
    send_now(sock, busy_answer_.data(), busy_answer_.size());
    end_sending(sock);
    refusals_->hand_over(sock);
    if (log_) {
        log_("-", "-", 503);
    }
}

}  // namespace quavik
