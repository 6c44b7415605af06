#pragma once
// The HTTP client over the system's WinHTTP. Every fetch keeps the bounds of
// platform/fetch_policy.h, as the libcurl client of the POSIX build does: connect and total
// timeouts, a stall limit (no byte for that long ends the transfer), a cap on the body, http and
// https only, few redirects.
#include <string>
#include <string_view>

#include "platform/http.h"

namespace quavik::win32 {

// The waits of one blocking step, in milliseconds, as WinHttpSetTimeouts and
// WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT take them: each bound cut to what is left of the total
// time.
struct WinHttpTimeouts {
    int resolve_ms;
    int connect_ms;
    int send_ms;
    int receive_ms;
    int response_ms;
};
WinHttpTimeouts winhttp_timeouts(const FetchLimits& limits, unsigned long long left_ms);

// Thread-safe: each fetch opens its own session, connection and request.
class WinHttpClient : public HttpClient {
  public:
    explicit WinHttpClient(FetchLimits limits = {}) : limits_(limits) {}

    // A GET of `url` from the server (never a cache), without retry. The body on a 2xx answer;
    // empty on any failure, with a short reason in `info->error`. Returns within the total
    // time, redirects (followed here, at most max_redirects, never from https to http)
    // included; past it, the reason is the timeout. A raised `stop` ends the call at once
    // (kReasonStopped) and closes the request handle, which ends a blocking call on it.
    std::string fetch_url_bytes(std::string_view url, FetchInfo* info,
                                const StopSignal* stop = nullptr) override;

    const FetchLimits& limits() const { return limits_; }

  private:
    FetchLimits limits_;
};

}  // namespace quavik::win32
