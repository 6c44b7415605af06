#pragma once
// The few calls of the service that differ between systems: its sockets, its stop requests and
// where it is installed. One implementation per system (posix/, win32/); the build picks it.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quavik {

// The service's own entry point (main.cpp), with its arguments in UTF-8. The system's entry
// point calls it.
int run_service(int argc, char** argv);

// --- sockets ---------------------------------------------------------------------------------

// What a socket call that never waits returned, besides a count of bytes.
constexpr long kSocketWouldWait = -1;  // nothing to take or no room yet (or interrupted)
constexpr long kSocketFailed = -2;     // the connection failed; it is of no more use

// A listening TCP socket on `host` (a numeric address) and `port` (0: the system picks one), with
// a backlog deep enough for a burst of clients, on an address no other socket may share.
// Nothing, with `error` set, when it cannot listen there.
std::optional<socket_t> listen_on(const std::string& host, int port, std::string* error);
// The local port of a socket, or 0.
int local_port(socket_t sock);
// Readies an accepted connection: it never waits in a call, and small answers leave at once
// (TCP_NODELAY) instead of waiting for the client's acknowledgement of the one before.
void prepare_connection(socket_t sock);
// Bytes received: a count above 0, 0 when the client closed its side, or one of kSocket*.
long receive_now(socket_t sock, char* buffer, std::size_t size);
// Bytes sent (never raising a signal when the client is gone), or one of kSocket*.
long send_now(socket_t sock, const char* bytes, std::size_t size);
// Waits at most `wait` for `sock` to be readable (bytes, the end of the stream or an error) or,
// with `for_writing`, writable. False when the time ran out; `failed` tells whether the
// socket was found broken.
bool wait_socket(socket_t sock, bool for_writing, std::chrono::milliseconds wait,
                 bool* failed = nullptr);
// Waits at most `wait` until one of `socks` is readable; which of them are.
std::vector<bool> wait_any_readable(std::span<const socket_t> socks,
                                    std::chrono::milliseconds wait);
// Says to the client that no more bytes come; reading goes on.
void end_sending(socket_t sock);
void close_socket(socket_t sock);
// The numeric address and port of the connection's peer (or its local end), or "" and 0.
void socket_address(socket_t sock, bool peer, std::string& ip, int& port);

// --- the process -----------------------------------------------------------------------------

// What the process is asked to do from outside.
enum class ProcessRequest {
    kNone,    // nothing came in the time
    kStop,    // SIGTERM or SIGINT; on Windows Ctrl+C, Ctrl+Break, the closing of its console
    kReload,  // SIGHUP: read the stock file again (Windows has no such request)
};
// Makes the process take its requests through wait_for_process_request. Called before any
// thread starts.
void catch_process_requests();
// Waits at most `wait` for a request.
ProcessRequest wait_for_process_request(std::chrono::milliseconds wait);
// Where an installed service finds its pages: share/quavik/www beside the program's bin folder
// on Linux, www beside the program on Windows. Nothing when the program's path is unknown.
std::optional<std::filesystem::path> installed_www();
// A path as the narrow strings of cpp-httplib's file calls take it (the ANSI code page on
// Windows); nothing when it cannot be written so.
std::optional<std::string> narrow_path(const std::filesystem::path& path);

}  // namespace quavik
