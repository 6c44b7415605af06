// The service's system calls on POSIX systems.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "service_system.h"

namespace quavik {

namespace {

// The signals that catch_process_requests blocks and wait_for_process_request waits for. Both
// build their set here, so the signals blocked are the same ones later taken by sigtimedwait.
sigset_t request_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// poll takes an int of milliseconds, and a negative count would make it wait without end. A
// negative wait becomes 0, so poll returns at once, and a wait too long for an int is cut to
// INT_MAX.
int poll_milliseconds(std::chrono::milliseconds wait) {
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

// Reads errno as the failed call just before left it, so it must be called straight after that
// call. An interrupted call, or a nonblocking socket with nothing to give or no room, means try
// again (kSocketWouldWait); any other error is kSocketFailed.
long would_wait_or_failed() {
    return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? kSocketWouldWait
                                                                     : kSocketFailed;
}

}  // namespace

// Host and port must be numeric, so no name lookup is made. Only the first address getaddrinfo
// gives is bound. On failure `error` is written, so it must not be null, and nothing stays open.
std::optional<socket_t> listen_on(const std::string& host, int port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int got = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        got != 0) {
        *error = gai_strerror(got);
        return std::nullopt;
    }
    // SOCK_CLOEXEC keeps the listening socket out of any program the process starts with exec.
    int sock = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // SO_REUSEADDR only (no SO_REUSEPORT): a port another service listens on stays refused.
    const int yes = 1;
    const bool listening =
        sock >= 0 && setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
        bind(sock, found->ai_addr, found->ai_addrlen) == 0 && listen(sock, SOMAXCONN) == 0;
    // errno is saved before freeaddrinfo and close can change it, so the message names the step
    // that failed: socket, setsockopt, bind or listen.
    const int cause = errno;
    freeaddrinfo(found);
    if (!listening) {
        *error = std::strerror(cause);
        if (sock >= 0) {
            ::close(sock);
        }
        return std::nullopt;
    }
    return sock;
}

// Gives 0 when the address cannot be read. After a listen on port 0 it gives the port the system
// chose.
int local_port(socket_t sock) {
    std::string ip;
    int port = 0;
    socket_address(sock, false, ip, port);
    return port;
}

// Turns off Nagle's delay, so a small answer leaves at once; a failure is ignored.
void prepare_connection(socket_t sock) {
    const int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

long receive_now(socket_t sock, char* buffer, std::size_t size) {
    // MSG_DONTWAIT makes this single call nonblocking whatever the socket's mode. A result of 0
    // means the client closed its side.
    const ssize_t got = recv(sock, buffer, size, MSG_DONTWAIT);
    return got >= 0 ? static_cast<long>(got) : would_wait_or_failed();
}

long send_now(socket_t sock, const char* bytes, std::size_t size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t sent = send(sock, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent >= 0 ? static_cast<long>(sent) : would_wait_or_failed();
}

// True when poll saw the socket ready, or failed for a reason other than a signal. False on
// timeout or EINTR, which callers treat as one more wait step. `failed` also counts an error,
// hang-up or invalid socket as failure, so ready with `failed` set is not usable.
bool wait_socket(socket_t sock, bool for_writing, std::chrono::milliseconds wait, bool* failed) {
    pollfd entry{sock, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
    const int ready = poll(&entry, 1, poll_milliseconds(wait));
    if (failed != nullptr) {
        *failed = (ready < 0 && errno != EINTR) ||
                  (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
    }
    return ready != 0 && !(ready < 0 && errno == EINTR);
}

std::vector<bool> wait_any_readable(std::span<const socket_t> socks,
                                    std::chrono::milliseconds wait) {
    std::vector<pollfd> entries;
    entries.reserve(socks.size());
    for (socket_t sock : socks) {
        entries.push_back({sock, POLLIN, 0});
    }
    const int got = poll(entries.data(), entries.size(), poll_milliseconds(wait));
    std::vector<bool> ready(socks.size());
    for (std::size_t i = 0; i < socks.size(); ++i) {
        // Any event counts, error and hang-up too, so the next receive_now sees the end or the
        // failure. If poll fails or times out, every entry is false.
        ready[i] = got > 0 && entries[i].revents != 0;
    }
    return ready;
}

void end_sending(socket_t sock) {
    shutdown(sock, SHUT_WR);
}

void close_socket(socket_t sock) {
    ::close(sock);
}

// The peer's address with `peer`, this end's address without it, both as numeric text. On any
// failure `ip` is empty and `port` is 0.
void socket_address(socket_t sock, bool peer, std::string& ip, int& port) {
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

void catch_process_requests() {
    // SIGTERM, SIGINT and SIGHUP are taken by the thread that waits for them; every other
    // thread, the server's workers and the stock's watcher among them, has them blocked from
    // here on.
    const sigset_t signals = request_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Ignored for the whole process, so a write to a closed socket gives an error and does not end
    // the process.
    signal(SIGPIPE, SIG_IGN);
}

// Takes one signal pending from the blocked set. SIGHUP means reload; SIGTERM or SIGINT means
// stop; a timeout or an error means none. Example: a 1500 ms wait gives a limit of 1 s plus
// 500'000'000 ns.
ProcessRequest wait_for_process_request(std::chrono::milliseconds wait) {
    const sigset_t signals = request_signals();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec limit{static_cast<time_t>(seconds.count()),
                         static_cast<long>((wait - seconds).count()) * 1'000'000};
    const int got = sigtimedwait(&signals, nullptr, &limit);
    return got == SIGHUP ? ProcessRequest::kReload
           : got >= 0    ? ProcessRequest::kStop
                         : ProcessRequest::kNone;
}

std::optional<std::filesystem::path> installed_www() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return executable.parent_path().parent_path() / "share/quavik/www";
}

// A POSIX path is already narrow text, so this always gives a value.
std::optional<std::string> narrow_path(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace quavik

int main(int argc, char** argv) {
    return quavik::run_service(argc, argv);
}
