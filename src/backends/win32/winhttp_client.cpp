// fetch_url_bytes over WinHTTP (synchronous mode): one session per fetch, every transfer
// bounded, the whole fetch (redirects included) by its total time.
#include "winhttp_client.h"

#include "code_page_api.h"  // <windows.h>, which <winhttp.h> needs first

#include <winhttp.h>

#include <algorithm>
#include <optional>

#include "owners.h"
#include "text/web_address.h"
#include "wide_text.h"

namespace quavik::win32 {

namespace {

constexpr const wchar_t* kUserAgent = L"Quavik-update-check/1.0";
// Never from a cache, and no cache on the way keeps the answer either.
constexpr const wchar_t* kNoCacheHeaders = L"Cache-Control: no-cache\r\nPragma: no-cache";

struct WinHttpReason {
    DWORD code;
    std::string_view reason;
};

// clang-format off
constexpr WinHttpReason kWinHttpReasons[] = {
    {ERROR_WINHTTP_CANNOT_CONNECT,          fetch_reason::kCannotConnect},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED,       fetch_reason::kHostNotFound},
    {ERROR_WINHTTP_TIMEOUT,                 fetch_reason::kTimeout},
    {ERROR_WINHTTP_REDIRECT_FAILED,         fetch_reason::kRedirectRefused},
    {ERROR_WINHTTP_CONNECTION_ERROR,        fetch_reason::kConnectionLost},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, fetch_reason::kBadAnswer},
    {ERROR_WINHTTP_INVALID_URL,             fetch_reason::kInvalidAddress},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME,     fetch_reason::kInvalidAddress},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR,    fetch_reason::kSecureChannel},
    {ERROR_WINHTTP_SECURE_FAILURE,          fetch_reason::kBadCertificate},
    {ERROR_NOT_ENOUGH_MEMORY,               fetch_reason::kNoMemory},
    {ERROR_OUTOFMEMORY,                     fetch_reason::kNoMemory},
};
// clang-format on

// A WinHTTP handle, closed when it goes.
using Handle = Owned<HINTERNET, &WinHttpCloseHandle>;

// The request in progress, closed at the fetch's deadline from a timer of the system's thread
// pool: the blocking call it is in (name lookup, connect, a wait for the answer or for data)
// then returns with an error, whatever its own timeouts were. Each wait is also cut to the time
// left (see `arm` below), which ends the fetch in time where a system does not end a call
// whose handle was closed.
class RequestWatch {
  public:
    explicit RequestWatch(ULONGLONG due_ms) {
        InitializeSRWLock(&lock_);
        if (!CreateTimerQueueTimer(&timer_, nullptr, &RequestWatch::expire, this,
                                   static_cast<DWORD>(std::min<ULONGLONG>(due_ms, 0x7FFFFFFF)), 0,
                                   WT_EXECUTEONLYONCE)) {
            timer_ = nullptr;
        }
    }
    ~RequestWatch() {
        if (timer_ != nullptr) {
            // Waits for a callback that is running.
            DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
        }
        reset();
    }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // Closes the request held (unless the deadline did) and holds `request`; past the
    // deadline, `request` is closed at once.
    void reset(HINTERNET request = nullptr) {
        AcquireSRWLockExclusive(&lock_);
        if (request_ != nullptr) {
            WinHttpCloseHandle(request_);
        }
        request_ = request;
        if (expired_ && request_ != nullptr) {
            WinHttpCloseHandle(request_);
            request_ = nullptr;
        }
        ReleaseSRWLockExclusive(&lock_);
    }
    HINTERNET get() {
        AcquireSRWLockShared(&lock_);
        HINTERNET request = request_;
        ReleaseSRWLockShared(&lock_);
        return request;
    }
    explicit operator bool() { return get() != nullptr; }
    bool expired() {
        AcquireSRWLockShared(&lock_);
        const bool expired = expired_;
        ReleaseSRWLockShared(&lock_);
        return expired;
    }
    // Ends the request now, as the deadline would (a stop signal, from its own thread).
    void expire_now() {
        AcquireSRWLockExclusive(&lock_);
        expired_ = true;
        if (request_ != nullptr) {
            WinHttpCloseHandle(request_);
            request_ = nullptr;
        }
        ReleaseSRWLockExclusive(&lock_);
    }

  private:
    static void CALLBACK expire(void* context, BOOLEAN) {
        static_cast<RequestWatch*>(context)->expire_now();
    }

    SRWLOCK lock_;
    HANDLE timer_ = nullptr;
    HINTERNET request_ = nullptr;
    bool expired_ = false;
};

std::string reason_for(DWORD code) {
    for (const WinHttpReason& row : kWinHttpReasons) {
        if (row.code == code) {
            return std::string(row.reason);
        }
    }
    return fetch_reason::network_error(code);
}

void fail(FetchInfo* info, std::string reason, long status = 0) {
    if (info != nullptr) {
        info->error = std::move(reason);
        info->status = status;
    }
}

// A text header of the answer, or nothing.
std::optional<std::wstring> query_text_header(HINTERNET request, DWORD which) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    value.resize(bytes / sizeof(wchar_t));
    return value;
}

// Only identity bodies are taken: no coding is asked for, so a coded body is not what we expect
// from the server, and WinHTTP would hand it over undecoded.
bool content_coding_allowed(std::wstring_view codings) {
    while (!codings.empty()) {
        const std::size_t comma = codings.find(L',');
        std::wstring_view coding = codings.substr(0, comma);
        while (!coding.empty() && (coding.front() == L' ' || coding.front() == L'\t')) {
            coding.remove_prefix(1);
        }
        while (!coding.empty() && (coding.back() == L' ' || coding.back() == L'\t')) {
            coding.remove_suffix(1);
        }
        std::wstring lower(coding);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; });
        if (!lower.empty() && lower != L"identity") {
            return false;
        }
        codings =
            comma == std::wstring_view::npos ? std::wstring_view() : codings.substr(comma + 1);
    }
    return true;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_ascii_letter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Whether `reference` starts with a scheme ("http:", "ftp:"): an absolute address.
bool has_scheme(std::wstring_view reference) {
    if (reference.empty() || !is_ascii_letter(reference.front())) {
        return false;
    }
    for (const wchar_t c : reference.substr(1)) {
        if (c == L':') {
            return true;
        }
        if (!is_ascii_letter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' &&
            c != L'.') {
            return false;
        }
    }
    return false;
}

// A redirect's Location resolved against the address that answered with it: absolute as it
// is; "//host/..." with the same scheme; "/path" on the same host; "?query" on the same path;
// a relative path beside the last segment of the current one.
std::wstring resolve_location(std::wstring_view base, std::wstring_view location) {
    if (has_scheme(location)) {
        return std::wstring(location);
    }
    const std::size_t scheme_end = base.find(L"://");
    if (scheme_end == std::wstring_view::npos) {
        return std::wstring(location);
    }
    if (location.starts_with(L"//")) {
        return std::wstring(base.substr(0, scheme_end + 1)) + std::wstring(location);
    }
    const std::size_t authority_end =
        std::min(base.find_first_of(L"/?#", scheme_end + 3), base.size());
    const std::wstring_view origin = base.substr(0, authority_end);
    std::wstring_view path = base.substr(authority_end);
    path = path.substr(0, std::min(path.find_first_of(L"?#"), path.size()));
    if (location.starts_with(L'/')) {
        return std::wstring(origin) + std::wstring(location);
    }
    if (location.empty() || location.starts_with(L'?') || location.starts_with(L'#')) {
        return std::wstring(origin) + std::wstring(path.empty() ? L"/" : path) +
               std::wstring(location);
    }
    const std::size_t last_slash = path.rfind(L'/');
    const std::wstring_view directory = last_slash == std::wstring_view::npos
                                            ? std::wstring_view(L"/")
                                            : path.substr(0, last_slash + 1);
    return std::wstring(origin) + std::wstring(directory) + std::wstring(location);
}

// An address split for WinHttpConnect and WinHttpOpenRequest.
struct Target {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query, starting with "/"
};

std::optional<Target> crack(const std::wstring& address) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (address.empty() ||
        !WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) {
        return std::nullopt;
    }
    Target target;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    if (parts.lpszUrlPath != nullptr) {
        target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    }
    if (parts.lpszExtraInfo != nullptr) {
        // The query goes to the server; a fragment never does.
        std::wstring_view extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        target.path.append(extra.substr(0, std::min(extra.find(L'#'), extra.size())));
    }
    if (target.path.empty() || target.path.front() != L'/') {
        target.path.insert(target.path.begin(), L'/');
    }
    return target;
}

// A fetch on a thread of its own, shared by the caller and the thread until both let go. A stop
// signal reaches the thread's request through it.
struct FetchJob {
    LONG holders = 2;
    std::string url;
    FetchLimits limits;
    std::string body;
    FetchInfo info;
    SRWLOCK lock = SRWLOCK_INIT;
    RequestWatch* request = nullptr;  // the thread's request watch while it has one
    bool stopped = false;

    void stop() {
        AcquireSRWLockExclusive(&lock);
        stopped = true;
        if (request != nullptr) {
            request->expire_now();
        }
        ReleaseSRWLockExclusive(&lock);
    }
};

// While it lives, the job's stop reaches `request`.
class JobRegistration {
  public:
    JobRegistration(FetchJob* job, RequestWatch& request) : job_(job) {
        if (job_ == nullptr) {
            return;
        }
        AcquireSRWLockExclusive(&job_->lock);
        job_->request = &request;
        if (job_->stopped) {
            request.expire_now();
        }
        ReleaseSRWLockExclusive(&job_->lock);
    }
    ~JobRegistration() {
        if (job_ != nullptr) {
            AcquireSRWLockExclusive(&job_->lock);
            job_->request = nullptr;
            ReleaseSRWLockExclusive(&job_->lock);
        }
    }
    JobRegistration(const JobRegistration&) = delete;
    JobRegistration& operator=(const JobRegistration&) = delete;

  private:
    FetchJob* job_;
};

// One fetch and what bounds it. The total time holds for the whole fetch, redirects included:
// redirects are followed here, one request each, and every blocking step (name lookup, connect,
// send, waiting for the answer, each read) may wait at most what is left of it. Each step that
// fails says why in `info` and returns false (or nothing).
class BoundedFetch {
  public:
    BoundedFetch(const FetchLimits& limits, FetchInfo* info, FetchJob* job)
        : limits_(limits),
          info_(info),
          deadline_(GetTickCount64() +
                    static_cast<ULONGLONG>(std::max(limits.total_timeout_ms, 0))),
          session_(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0)),
          request_(static_cast<ULONGLONG>(std::max(limits.total_timeout_ms, 0))),
          registration_(job, request_) {}

    bool has_session() {
        if (!session_) {
            fail(info_, reason_for(GetLastError()));
        }
        return static_cast<bool>(session_);
    }

    // Requests `address`, then each address it redirects to, as far as the limits allow; the
    // status of the last answer, which is no redirect to follow.
    std::optional<long> request_following_redirects(std::wstring address, Target target) {
        for (long hop = 0;; ++hop) {
            if (!send_request(target)) {
                return std::nullopt;
            }
            const long status = answer_status();
            const std::optional<std::wstring> location =
                is_redirect(status) ? query_text_header(request_.get(), WINHTTP_QUERY_LOCATION)
                                    : std::nullopt;
            if (!location) {
                return status;  // the answer; a redirect without a Location is not followed
            }
            // A few redirects, to web addresses only, and never from https down to http.
            address = resolve_location(address, *location);
            std::optional<Target> next = crack(address);
            if (hop >= limits_.max_redirects || !next || (target.secure && !next->secure)) {
                fail(info_, std::string(fetch_reason::kRedirectRefused));
                return std::nullopt;
            }
            target = std::move(*next);
        }
    }

    // Records the answer's status and type, and whether it is a page the program takes: a 2xx
    // answer, not coded, announced within the cap.
    bool answer_is_page(long status) {
        if (info_ != nullptr) {
            info_->status = status;
            if (const auto content_type =
                    query_text_header(request_.get(), WINHTTP_QUERY_CONTENT_TYPE)) {
                info_->content_type = from_wide(*content_type);
            }
        }
        if (status < 200 || status > 299) {
            // A 1xx answer, or a 3xx one that leads nowhere, is no page either.
            fail(info_,
                 is_redirect(status) ? std::string(fetch_reason::kTooManyRedirects)
                                     : fetch_reason::server_error(status),
                 status);
            return false;
        }
        if (const auto coding = query_text_header(request_.get(), WINHTTP_QUERY_CONTENT_ENCODING);
            coding && !content_coding_allowed(*coding)) {
            fail(info_, std::string(fetch_reason::kBadEncoding), status);
            return false;
        }
        DWORD announced = 0;
        DWORD announced_size = sizeof announced;
        if (WinHttpQueryHeaders(request_.get(),
                                WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &announced, &announced_size,
                                WINHTTP_NO_HEADER_INDEX) &&
            announced > limits_.max_bytes) {
            fail(info_, std::string(fetch_reason::kTooLarge), status);
            return false;
        }
        return true;
    }

    // The body, read within the cap, or nothing.
    std::optional<std::string> read_body(long status) {
        std::string body;
        for (;;) {
            DWORD available = 0;
            if (!arm() || !WinHttpQueryDataAvailable(request_.get(), &available)) {
                fail_step(status);
                return std::nullopt;
            }
            if (available == 0) {
                return body;
            }
            if (available > limits_.max_bytes - body.size()) {
                fail(info_, std::string(fetch_reason::kTooLarge), status);
                return std::nullopt;
            }
            const std::size_t before = body.size();
            body.resize(before + available);
            DWORD read = 0;
            if (!WinHttpReadData(request_.get(), body.data() + before, available, &read)) {
                fail_step(status);
                return std::nullopt;
            }
            body.resize(before + read);
            if (read == 0) {
                return body;
            }
        }
    }

  private:
    // A new connection and request for `target`, the request sent and its answer's headers
    // received. Redirects are left to request_following_redirects.
    bool send_request(const Target& target) {
        request_.reset();
        connection_.reset(WinHttpConnect(session_.get(), target.host.c_str(), target.port, 0));
        if (!connection_) {
            fail(info_, reason_for(GetLastError()));
            return false;
        }
        request_.reset(
            WinHttpOpenRequest(connection_.get(), L"GET", target.path.c_str(), nullptr,
                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                               WINHTTP_FLAG_REFRESH | (target.secure ? WINHTTP_FLAG_SECURE : 0)));
        if (!request_) {
            fail_step();
            return false;
        }
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(request_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
        if (!arm() || !WinHttpSendRequest(request_.get(), kNoCacheHeaders, static_cast<DWORD>(-1L),
                                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
            fail_step();
            return false;
        }
        if (!arm() || !WinHttpReceiveResponse(request_.get(), nullptr)) {
            fail_step();
            return false;
        }
        return true;
    }

    long answer_status() {
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        return static_cast<long>(status);
    }

    // Before each blocking step the waits are cut to what is left of the total time; false once
    // it is up.
    bool arm() {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline_) {
            return false;
        }
        const WinHttpTimeouts waits = winhttp_timeouts(limits_, deadline_ - now);
        WinHttpSetTimeouts(request_.get(), waits.resolve_ms, waits.connect_ms, waits.send_ms,
                           waits.receive_ms);
        DWORD wait = static_cast<DWORD>(waits.response_ms);
        WinHttpSetOption(request_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait,
                         sizeof wait);
        return true;
    }

    // A blocking step failed: past the deadline (ours, or the watch's that closed the request)
    // that is the timeout, whatever the system said.
    void fail_step(long status = 0) {
        const DWORD error = GetLastError();
        const bool late = GetTickCount64() >= deadline_ || request_.expired();
        fail(info_, late ? std::string(fetch_reason::kTimeout) : reason_for(error), status);
    }

    const FetchLimits& limits_;
    FetchInfo* info_;
    const ULONGLONG deadline_;
    const Handle session_;
    Handle connection_;
    RequestWatch request_;
    const JobRegistration registration_;
};

// One fetch, bounded in every step; fetch_url_bytes runs it on a thread of its own (`job`).
std::string fetch_bounded(std::string_view url, const FetchLimits& limits, FetchInfo* info,
                          FetchJob* job) {
    std::wstring address = to_wide(url);
    std::optional<Target> target = crack(address);
    if (!is_http_url(url) || !target) {
        fail(info, std::string(fetch_reason::kBadAddress));
        return {};
    }
    BoundedFetch fetch(limits, info, job);
    if (!fetch.has_session()) {
        return {};
    }
    const std::optional<long> status =
        fetch.request_following_redirects(std::move(address), std::move(*target));
    if (!status || !fetch.answer_is_page(*status)) {
        return {};
    }
    return fetch.read_body(*status).value_or(std::string());
}

void let_go(FetchJob* job) {
    if (InterlockedDecrement(&job->holders) == 0) {
        delete job;
    }
}

DWORD WINAPI run_fetch(void* context) {
    auto* job = static_cast<FetchJob*>(context);
    job->body = fetch_bounded(job->url, job->limits, &job->info, job);
    let_go(job);
    return 0;
}

// How long past the total time the caller waits for the fetch's own answer (which then says
// why it failed) before it answers the timeout itself.
constexpr DWORD kAnswerGraceMs = 250;

}  // namespace

WinHttpTimeouts winhttp_timeouts(const FetchLimits& limits, unsigned long long left_ms) {
    const auto cut = [left_ms](int limit) {
        return static_cast<int>(std::min<unsigned long long>(
            static_cast<unsigned long long>(std::max(limit, 1)), left_ms));
    };
    const int connect_ms = cut(limits.connect_timeout_ms);
    const int stall_ms = cut(limits.stall_timeout_ms);
    return WinHttpTimeouts{.resolve_ms = connect_ms,
                           .connect_ms = connect_ms,
                           .send_ms = stall_ms,
                           .receive_ms = stall_ms,
                           .response_ms = stall_ms};
}

std::string WinHttpClient::fetch_url_bytes(std::string_view url, FetchInfo* info,
                                           const StopSignal* stop) {
    if (info != nullptr) {
        *info = FetchInfo{};
    }
    if (stop != nullptr && stop->raised()) {
        fail(info, std::string(kReasonStopped));
        return {};
    }
    // The fetch closes its request at the deadline and cuts every wait to the time left, but a
    // system may go on with a call whose handle was closed, and a server that sends a byte now
    // and then keeps a single call going past any wait. So the caller waits for the fetch no
    // longer than its total time, or until the stop signal is raised: a fetch still running
    // then is left to end by itself (its request closed), and the answer is the timeout or the
    // stop.
    auto* job = new FetchJob;
    job->url = std::string(url);
    job->limits = limits_;
    const KernelHandle stopped(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const KernelHandle thread(stopped ? CreateThread(nullptr, 0, &run_fetch, job, 0, nullptr)
                                      : nullptr);
    if (!thread) {
        // No thread to spare: the fetch runs here, bounded by its own deadline.
        delete job;
        return fetch_bounded(url, limits_, info, nullptr);
    }
    DWORD outcome = WAIT_FAILED;
    {
        // Once the watch is gone, its routine has run to its end or never runs.
        std::optional<StopSignal::Watch> watch;
        if (stop != nullptr) {
            watch.emplace(stop, [job, stopped = stopped.get()] {
                job->stop();
                SetEvent(stopped);
            });
        }
        const HANDLE waits[] = {thread.get(), stopped.get()};
        const DWORD wait =
            static_cast<DWORD>(std::max(limits_.total_timeout_ms, 0)) + kAnswerGraceMs;
        outcome = WaitForMultipleObjects(2, waits, FALSE, wait);
    }
    if (outcome != WAIT_OBJECT_0) {
        const bool by_stop = stop != nullptr && stop->raised();
        let_go(job);
        fail(info, std::string(by_stop ? kReasonStopped : fetch_reason::kTimeout));
        return {};
    }
    std::string body = std::move(job->body);
    FetchInfo answer = std::move(job->info);
    let_go(job);
    // Whatever a closed handle made the system say, the transfer was stopped.
    if (stop != nullptr && stop->raised() && !answer.error.empty()) {
        answer.error = std::string(kReasonStopped);
    }
    if (info != nullptr) {
        *info = std::move(answer);
    }
    return body;
}

}  // namespace quavik::win32
