#pragma once
// The program's HTTP client: the libcurl client of the module quavik-http.so (http_module.h),
// loaded by the first fetch, on whichever thread makes it.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace quavik {

class ModuleHttpClient : public HttpClient {
  public:
    // `module_path`: the one file the module is loaded from; "" when there is none, and then
    // every fetch fails and says so.
    explicit ModuleHttpClient(std::string module_path, FetchLimits limits = {});
    ~ModuleHttpClient() override;

    // Thread-safe, as the module's client is: the module is loaded once, by the first fetch;
    // when it cannot be, each fetch fails with the reason.
    std::string fetch_url_bytes(std::string_view url, FetchInfo* info,
                                const StopSignal* stop = nullptr) override;

  private:
    HttpClient* client();

    std::string module_path_;
    FetchLimits limits_;
    std::once_flag loaded_;
    std::unique_ptr<HttpClient> client_;
    std::string load_error_;
};

}  // namespace quavik
