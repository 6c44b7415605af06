// The HTTP client module: CurlHttpClient behind one C entry point.
#include "backends/curl/http_module.h"

#include "backends/curl/curl_http.h"

extern "C" __attribute__((visibility("default"))) quavik::HttpClient* quavik_create_http_client(
    const quavik::FetchLimits* limits) {
    return limits != nullptr ? new quavik::CurlHttpClient(*limits) : nullptr;
}
