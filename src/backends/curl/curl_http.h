#pragma once
// The HTTP client over libcurl. Every fetch keeps the bounds of platform/fetch_policy.h, so the
// network can neither hang nor flood the program: connect and total timeouts, a stall limit, a
// cap on the body (counted after decompression), http and https only (redirects included), few
// redirects.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace quavik {

// The fetch bounds as libcurl's options take them.
struct CurlBounds {
    long connect_timeout_ms;  // CURLOPT_CONNECTTIMEOUT_MS
    long timeout_ms;          // CURLOPT_TIMEOUT_MS
    // CURLOPT_LOW_SPEED_LIMIT bytes a second, for CURLOPT_LOW_SPEED_TIME whole seconds: fewer
    // than one byte a second over the stall time is a stall.
    long low_speed_limit;
    long low_speed_time_s;
    long long max_file_size;  // CURLOPT_MAXFILESIZE_LARGE
    long follow_location;     // CURLOPT_FOLLOWLOCATION
    long max_redirects;       // CURLOPT_MAXREDIRS
};
CurlBounds curl_bounds(const FetchLimits& limits);

// Thread-safe: each fetch uses its own easy handle, and no signals (CURLOPT_NOSIGNAL); libcurl
// is initialised once, by the first fetch, whichever thread makes it.
class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(FetchLimits limits = {});

    // A GET of `url` from the server (never a cache), without retry. The body on a 2xx answer;
    // empty on any failure, with a short reason in `info->error`. A raised `stop` ends the
    // transfer at libcurl's next progress call (at least one a second, even when no byte moves).
    std::string fetch_url_bytes(std::string_view url, FetchInfo* info,
                                const StopSignal* stop = nullptr) override;

    const FetchLimits& limits() const { return limits_; }

  private:
    FetchLimits limits_;
};

}  // namespace quavik
