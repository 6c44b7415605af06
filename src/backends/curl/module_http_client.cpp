/*
 * Forwards each fetch to the libcurl client made by the module's entry point, and loads the module
 * with dlopen on the first fetch, under a once-flag. After that call the client and the load error
 * never change, so later fetches on any thread read them without a lock. When the load fails, the
 * client stays null and every fetch reports the stored reason.
 */
#include "backends/curl/module_http_client.h"

#include <dlfcn.h>

#include "backends/curl/http_module.h"

namespace quavik {

ModuleHttpClient::ModuleHttpClient(std::string module_path, FetchLimits limits)
    : module_path_(std::move(module_path)), limits_(limits) {}

// The module stays loaded until the process ends: a fetch still running on a worker thread may
// be in its code.
ModuleHttpClient::~ModuleHttpClient() = default;

HttpClient* ModuleHttpClient::client() {
    std::call_once(loaded_, [this] {
        void* module =
            module_path_.empty() ? nullptr : dlopen(module_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto create =
            module != nullptr
                ? reinterpret_cast<CreateHttpClient>(dlsym(module, kCreateHttpClientSymbol))
                : nullptr;
        // An empty path, a failed dlopen, a missing symbol or a null from the entry point all end
        // here with no client.
        client_.reset(create != nullptr ? create(&limits_) : nullptr);
        if (!client_) {
            load_error_ = "无法加载网络组件（" + std::string(kHttpModuleName) + "）";
        }
    });
    return client_.get();
}

std::string ModuleHttpClient::fetch_url_bytes(std::string_view url, FetchInfo* info,
                                              const StopSignal* stop) {
    HttpClient* http = client();
    if (http == nullptr) {
        if (info != nullptr) {
            *info = FetchInfo{load_error_, 0, {}};
        }
        return {};
    }
    return http->fetch_url_bytes(url, info, stop);
}

}  // namespace quavik
