// The service's system calls on Windows: Winsock, the console's control events, UTF-16
// arguments and module paths.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "service_system.h"

namespace quavik {

namespace {

// Set by the console's control handler, waited on by wait_for_process_request.
HANDLE g_stop_event = nullptr;

// Ctrl+C and Ctrl+Break return TRUE at once, so the default handler does not end the process;
// other events return FALSE and pass to the next handler.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            SetEvent(g_stop_event);
            if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                event == CTRL_SHUTDOWN_EVENT) {
                // The system ends the process when this handler returns: it waits here until
                // the service has stopped and ended the process itself (within its drain time).
                Sleep(INFINITE);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Negative waits become 0, so the poll returns at once; 3,000,000,000 ms becomes INT_MAX, about
// 24.8 days, which as a DWORD never equals INFINITE.
INT timeout_of(std::chrono::milliseconds wait) {
    return static_cast<INT>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

// Must run right after the failing call, before another socket call replaces the last error.
// WSAEINTR is treated like WSAEWOULDBLOCK, so the caller tries again.
long would_wait_or_failed() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? kSocketWouldWait : kSocketFailed;
}

// send and recv take an int: a larger size is cut to INT_MAX, and the returned count shows how
// much was moved.
int size_of(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// The first call measures with the NUL counted: L"ab" gives 3, and popping the NUL leaves "ab". A
// length of 0 (failure) or 1 (empty text) gives an empty string.
std::string utf8_of(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.pop_back();  // the terminating NUL
    return result;
}

// System messages end in a line break, which the loop strips; if no message is found, the text
// reads "error N".
std::string system_message(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? utf8_of(text) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

// AI_NUMERICHOST takes only a literal address, so no name lookup is made. Only the first result is
// bound.
std::optional<socket_t> listen_on(const std::string& host, int port, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int got = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        got != 0) {
        *error = system_message(got);
        return std::nullopt;
    }
    // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the listening socket.
    const SOCKET sock = WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol,
                                   nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // SO_EXCLUSIVEADDRUSE: a port another program listens on stays refused (SO_REUSEADDR means
    // the opposite here).
    const BOOL yes = TRUE;
    const bool listening = sock != INVALID_SOCKET &&
                           setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                                      reinterpret_cast<const char*>(&yes), sizeof yes) == 0 &&
                           bind(sock, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
                           listen(sock, SOMAXCONN) == 0;
    // Read before freeaddrinfo, so the cause is that of whichever step in the chain failed first.
    const int cause = WSAGetLastError();
    freeaddrinfo(found);
    if (!listening) {
        *error = system_message(cause);
        if (sock != INVALID_SOCKET) {
            closesocket(sock);
        }
        return std::nullopt;
    }
    // The caller owns the socket and closes it with close_socket.
    return sock;
}

// Gives 0 when the lookup fails; after binding port 0, this returns the port the system chose.
int local_port(socket_t sock) {
    std::string ip;
    int port = 0;
    socket_address(sock, false, ip, port);
    return port;
}

// Non-blocking, so receive_now and send_now report kSocketWouldWait instead of blocking;
// TCP_NODELAY sends small writes without delay. Failures of either call are ignored.
void prepare_connection(socket_t sock) {
    u_long non_blocking = 1;
    ioctlsocket(sock, FIONBIO, &non_blocking);
    const BOOL yes = TRUE;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

// As with recv, 0 means the peer closed its side.
long receive_now(socket_t sock, char* buffer, std::size_t size) {
    const int got = recv(sock, buffer, size_of(size), 0);
    return got != SOCKET_ERROR ? got : would_wait_or_failed();
}

long send_now(socket_t sock, const char* bytes, std::size_t size) {
    const int sent = send(sock, bytes, size_of(size), 0);
    return sent != SOCKET_ERROR ? sent : would_wait_or_failed();
}

// Returns true when the socket is ready and also when WSAPoll fails (SOCKET_ERROR is nonzero),
// with *failed set; it returns false only on timeout.
bool wait_socket(socket_t sock, bool for_writing, std::chrono::milliseconds wait, bool* failed) {
    WSAPOLLFD entry{sock, static_cast<SHORT>(for_writing ? POLLOUT : POLLRDNORM), 0};
    const int ready = WSAPoll(&entry, 1, timeout_of(wait));
    if (failed != nullptr) {
        *failed = ready == SOCKET_ERROR ||
                  (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
    }
    return ready != 0;
}

// Any revents bit, hangup or error included, marks a socket ready, so the caller's read reports
// the fault. A timeout or a failed poll marks none.
std::vector<bool> wait_any_readable(std::span<const socket_t> socks,
                                    std::chrono::milliseconds wait) {
    std::vector<WSAPOLLFD> entries;
    entries.reserve(socks.size());
    for (socket_t sock : socks) {
        entries.push_back({sock, POLLRDNORM, 0});
    }
    const int got = WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), timeout_of(wait));
    std::vector<bool> ready(socks.size());
    for (std::size_t i = 0; i < socks.size(); ++i) {
        ready[i] = got > 0 && entries[i].revents != 0;
    }
    return ready;
}

// Half-close: the peer sees the end of the stream, while receiving still works.
void end_sending(socket_t sock) {
    shutdown(sock, SD_SEND);
}

void close_socket(socket_t sock) {
    closesocket(sock);
}

// Any failure leaves an empty ip and port 0; the addresses come out as numeric text, IPv6
// included.
void socket_address(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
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

// Must run before wait_for_process_request. The event is manual-reset, so once it is set, every
// later wait returns kStop.
void catch_process_requests() {
    g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// A timeout and a failed wait both give kNone.
ProcessRequest wait_for_process_request(std::chrono::milliseconds wait) {
    return WaitForSingleObject(g_stop_event, static_cast<DWORD>(timeout_of(wait))) == WAIT_OBJECT_0
               ? ProcessRequest::kStop
               : ProcessRequest::kNone;
}

// A truncated path fills the buffer exactly, so the size doubles until the length comes back
// smaller: a 300-character path fails at 260 and fits at 520.
std::optional<std::filesystem::path> installed_www() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path() / L"www";
}

// used_default catches characters outside the ANSI code page, so such a path gives nullopt rather
// than a mangled name. The length is passed explicitly, so no NUL enters the result.
std::optional<std::string> narrow_path(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) {
        return std::string();
    }
    BOOL used_default = FALSE;
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, &used_default);
    if (length == 0 || used_default) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace quavik

// The arguments come as UTF-16 and go on as UTF-8, so a path in any script reaches the service
// whole. stdout and stderr write their bytes as they are (no CR before LF): the first line is
// read by a program.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The console then shows the UTF-8 bytes as text.
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(quavik::utf8_of(argv[i]));
    }
    // The pointers stay valid because arguments lives until wmain returns; the final null matches
    // argv[argc].
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return quavik::run_service(argc, pointers.data());
}
