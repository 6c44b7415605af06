#pragma once
// Where the two web endpoints live: the one place that names their hosts. Scheme and paths are
// fixed by the search request and the update page; only the host (and port) can be pointed
// elsewhere.
#include <string>
#include <string_view>

#include "ui/program.h"

namespace quavik {

// The compiled-in hosts. ".example" is reserved (RFC 2606), so a build that was never
// configured fails visibly instead of reaching a stranger's server.
inline constexpr std::string_view kSearchHost = "num.quavik.example";
inline constexpr std::string_view kUpdateServiceHost = "update.quavik.example";

// The environment variables that replace them ("host" or "host:port").
inline constexpr std::string_view kSearchHostVariable = "QUAVIK_SEARCH_HOST";
inline constexpr std::string_view kUpdateHostVariable = "QUAVIK_UPDATE_HOST";

// The effective host of a web endpoint: `env_value` when it is set, non-empty and a plain
// "host" or "host:port" (letters, digits, '-', '.', '_', or a bracketed IPv6 address; port 1 to
// 65535, written without leading zeros), else `compiled_in`. Gives a reason in `*warning`
// (when given) for a value it refuses, and clears it otherwise. The caller reads the
// environment.
std::string resolve_endpoint_host(std::string_view compiled_in, const char* env_value,
                                  std::string* warning);

// The hosts in use: the compiled-in ones, or the environment's where set and valid. A refused
// value is reported on standard error.
Endpoints configured_endpoints();

}  // namespace quavik
