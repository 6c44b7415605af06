// The program's HTTP client, whose libcurl client is a module loaded by the first fetch: the
// module the build wrote serves fetches from several threads at once; without it every fetch
// fails and says why.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/http_module.h"
#include "backends/curl/module_http_client.h"

namespace quavik {
namespace {

class PageServer {
  public:
    PageServer() {
        server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("the page", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only stops a server that has started; wait until it has.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    ~PageServer() {
        server_.stop();
        thread_.join();
    }
    bool running() const { return server_.is_running(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

const std::string kBuiltModule = std::string(QUAVIK_BINARY_DIR) + "/" + kHttpModuleName;

TEST(ModuleHttpClient, FirstFetchesFromSeveralThreadsLoadTheModuleOnceAndAllGetThePage) {
    PageServer server;
    ASSERT_TRUE(server.running());
    ModuleHttpClient client(kBuiltModule);
    std::vector<std::string> bodies(4);
    std::vector<FetchInfo> infos(bodies.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        threads.emplace_back(
            [&, i] { bodies[i] = client.fetch_url_bytes(server.url(), &infos[i]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bodies[i], "the page");
        EXPECT_EQ(infos[i].error, "");
        EXPECT_EQ(infos[i].status, 200);
    }
}

TEST(ModuleHttpClient, WithoutItsModuleEveryFetchFailsAndSaysWhy) {
    // No fetch gets as far as the network: the address is never asked.
    const std::string url = "http://127.0.0.1:9/page";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"no module for this program", ""},
        {"no such file", std::string(QUAVIK_BINARY_DIR) + "/no-such-module.so"},
        {"a file that is no module", std::string(QUAVIK_TEST_DATA) + "/../CMakeLists.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleHttpClient client(c.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            FetchInfo info{"stale", 301, "text/stale"};
            EXPECT_EQ(client.fetch_url_bytes(url, &info), "");
            EXPECT_EQ(info.error, "无法加载网络组件（quavik-http.so）");
            EXPECT_EQ(info.status, 0);
            EXPECT_EQ(info.content_type, "");
        }
        EXPECT_EQ(client.fetch_url_bytes(url, nullptr), "");
    }
}

}  // namespace
}  // namespace quavik
