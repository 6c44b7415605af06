#pragma once
// The HTTP client over libcurl as a module of its own (quavik-http.so), loaded with the first
// fetch: a window that never fetches neither maps libcurl and the libraries it brings (TLS, SSH,
// LDAP, Kerberos...) nor pays for their loading at start-up.
#include "platform/fetch_policy.h"
#include "platform/http.h"

namespace quavik {

// The module's one entry point: a new client that keeps `limits`, or nullptr.
using CreateHttpClient = HttpClient* (*)(const FetchLimits* limits);
inline constexpr const char* kCreateHttpClientSymbol = "quavik_create_http_client";
inline constexpr const char* kHttpModuleName = "quavik-http.so";

}  // namespace quavik
