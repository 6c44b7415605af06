// fetch_url_bytes over libcurl: one easy handle per fetch, every transfer bounded.
#include "backends/curl/curl_http.h"

#include <curl/curl.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "text/text.h"
#include "text/web_address.h"

namespace quavik {

namespace {

struct CurlReason {
    CURLcode code;
    std::string_view reason;
};

// clang-format off
constexpr CurlReason kCurlReasons[] = {
    {CURLE_COULDNT_CONNECT,          fetch_reason::kCannotConnect},
    {CURLE_COULDNT_RESOLVE_HOST,     fetch_reason::kHostNotFound},
    {CURLE_COULDNT_RESOLVE_PROXY,    fetch_reason::kProxyNotFound},
    {CURLE_OPERATION_TIMEDOUT,       fetch_reason::kTimeout},
    {CURLE_FILESIZE_EXCEEDED,        fetch_reason::kTooLarge},
    {CURLE_TOO_MANY_REDIRECTS,       fetch_reason::kTooManyRedirects},
    // (The first URL is checked before the transfer: only a redirect reaches another scheme.)
    {CURLE_UNSUPPORTED_PROTOCOL,     fetch_reason::kRedirectForbidden},
    {CURLE_PARTIAL_FILE,             fetch_reason::kPartialBody},
    {CURLE_RECV_ERROR,               fetch_reason::kConnectionLost},
    {CURLE_SEND_ERROR,               fetch_reason::kSendFailed},
    {CURLE_GOT_NOTHING,              fetch_reason::kNoAnswer},
    {CURLE_WEIRD_SERVER_REPLY,       fetch_reason::kBadAnswer},
    {CURLE_BAD_CONTENT_ENCODING,     fetch_reason::kBadCompressedData},
    {CURLE_URL_MALFORMAT,            fetch_reason::kInvalidAddress},
    {CURLE_SSL_CONNECT_ERROR,        fetch_reason::kSecureChannel},
    {CURLE_PEER_FAILED_VERIFICATION, fetch_reason::kBadCertificate},
    {CURLE_OUT_OF_MEMORY,            fetch_reason::kNoMemory},
};
// clang-format on

// What one transfer collects, shared with the callbacks.
struct Transfer {
    std::string body;
    std::size_t max_bytes = 0;
    const StopSignal* stop = nullptr;
    std::string_view abort_reason;  // set by a callback that stopped the transfer
};

// libcurl's progress call, made at least once a second while the transfer runs, also while it
// waits: a non-zero return ends the transfer.
int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.stop != nullptr && transfer.stop->raised()) {
        transfer.abort_reason = kReasonStopped;
        return 1;
    }
    return 0;
}

// Only identity and gzip bodies are taken: other codings (deflate, br, zstd, ...) have other
// decoders, and a coding we never asked for is not what we expect from the server.
bool content_coding_allowed(std::string_view codings) {
    while (!codings.empty()) {
        const std::size_t comma = codings.find(',');
        const std::string_view coding = trim_spaces(codings.substr(0, comma));
        if (!coding.empty() && !equals_ignoring_case(coding, "identity") &&
            !equals_ignoring_case(coding, "gzip") && !equals_ignoring_case(coding, "x-gzip")) {
            return false;
        }
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
    return true;
}

// Counts the body as the program receives it (after decompression) against the cap.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > transfer.max_bytes - transfer.body.size()) {
        transfer.abort_reason = fetch_reason::kTooLarge;
        return bytes == 0 ? 1 : 0;  // any count other than `bytes` stops the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::size_t read_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    constexpr std::string_view kContentEncoding = "content-encoding:";
    if (starts_with_ignoring_case(line, kContentEncoding) &&
        !content_coding_allowed(line.substr(kContentEncoding.size()))) {
        transfer.abort_reason = fetch_reason::kBadEncoding;
        return bytes == 0 ? 1 : 0;
    }
    return bytes;
}

std::string reason_for(CURLcode code, const Transfer& transfer, long status) {
    if (!transfer.abort_reason.empty()) {
        return std::string(transfer.abort_reason);
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        return fetch_reason::server_error(status);
    }
    for (const CurlReason& row : kCurlReasons) {
        if (row.code == code) {
            return std::string(row.reason);
        }
    }
    return fetch_reason::network_error(static_cast<int>(code));
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::once_flag curl_initialised;

void initialise_curl_once() {
    std::call_once(curl_initialised, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // With CURLOPT_NOSIGNAL libcurl no longer shields its writes from SIGPIPE; a peer that
        // closes a TLS connection would otherwise end the process. Only the default disposition
        // is changed, never a handler the program set.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            signal(SIGPIPE, SIG_IGN);
        }
    });
}

using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The request's headers: never from a cache, and no cache on the way keeps the answer either.
// Empty when there is no memory for them.
HeaderList no_cache_headers() {
    HeaderList header_list;
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist* const list = curl_slist_append(header_list.get(), header);
        if (list == nullptr) {
            return HeaderList();
        }
        header_list.release();  // the appended list keeps the same head
        header_list.reset(list);
    }
    return header_list;
}

// A GET of `url` within `bounds`, to http and https only, the body and headers going to
// `transfer`'s checks, and its progress calls to the stop signal's.
void set_transfer_options(CURL* handle, const std::string& url, curl_slist* headers,
                          const CurlBounds& bounds, Transfer& transfer) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quavik-update-check/1.0");
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, bounds.follow_location);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, bounds.max_redirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, bounds.connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, bounds.timeout_ms);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, bounds.low_speed_limit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, bounds.low_speed_time_s);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(bounds.max_file_size));
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_stop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

void fail(FetchInfo* info, std::string reason, long status = 0) {
    if (info != nullptr) {
        info->error = std::move(reason);
        info->status = status;
    }
}

}  // namespace

CurlBounds curl_bounds(const FetchLimits& limits) {
    const long long stall_ms = std::max(limits.stall_timeout_ms, 1);
    return CurlBounds{
        .connect_timeout_ms = limits.connect_timeout_ms,
        .timeout_ms = limits.total_timeout_ms,
        .low_speed_limit = 1,
        .low_speed_time_s = static_cast<long>((stall_ms + 999) / 1000),
        .max_file_size = static_cast<long long>(limits.max_bytes),
        .follow_location = limits.max_redirects > 0 ? 1L : 0L,
        .max_redirects = limits.max_redirects,
    };
}

// libcurl (and the TLS library under it) is set up with the first fetch, not at start-up:
// most runs of the program never check for updates.
CurlHttpClient::CurlHttpClient(FetchLimits limits) : limits_(limits) {}

std::string CurlHttpClient::fetch_url_bytes(std::string_view url, FetchInfo* info,
                                            const StopSignal* stop) {
    if (info != nullptr) {
        *info = FetchInfo{};
    }
    if (stop != nullptr && stop->raised()) {
        fail(info, std::string(kReasonStopped));
        return {};
    }
    initialise_curl_once();
    if (!is_http_url(url)) {
        fail(info, std::string(fetch_reason::kBadAddress));
        return {};
    }
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const HeaderList header_list = no_cache_headers();
    if (!easy || !header_list) {
        fail(info, std::string(fetch_reason::kNoMemory));
        return {};
    }

    Transfer transfer;
    transfer.max_bytes = limits_.max_bytes;
    transfer.stop = stop;
    const std::string url_text(url);
    CURL* handle = easy.get();
    set_transfer_options(handle, url_text, header_list.get(), curl_bounds(limits_), transfer);

    const CURLcode code = curl_easy_perform(handle);

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (info != nullptr) {
        info->status = status;
        const char* content_type = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK &&
            content_type != nullptr) {
            info->content_type = content_type;
        }
    }
    if (code != CURLE_OK) {
        fail(info, reason_for(code, transfer, status), status);
        return {};
    }
    if (status < 200 || status > 299) {
        // What is left after the redirects were followed: a 1xx or 3xx answer is no page either.
        fail(info, fetch_reason::server_error(status), status);
        return {};
    }
    return std::move(transfer.body);
}

}  // namespace quavik
