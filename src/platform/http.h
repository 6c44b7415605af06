#pragma once
// The HTTP client: a GET of one URL into a byte string, always from the server, within the
// bounds of platform/fetch_policy.h.
#include <string>
#include <string_view>

#include "platform/fetch_policy.h"
#include "platform/stop_signal.h"

namespace quavik {

// Why a fetch failed, and what the server said about its answer.
struct FetchInfo {
    std::string error;         // empty on success; a short reason otherwise
    long status = 0;           // the HTTP status, 0 when no answer came
    std::string content_type;  // the answer's Content-Type header, as sent
};

inline constexpr std::string_view kReasonStopped = fetch_reason::kStopped;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Blocks its caller until the transfer has ended. Empty on failure; `info` (optional)
    // says why. When `stop` (optional) is raised, the transfer is abandoned at once and fails
    // with kReasonStopped.
    virtual std::string fetch_url_bytes(std::string_view url, FetchInfo* info,
                                        const StopSignal* stop = nullptr) = 0;
};

}  // namespace quavik
