// The launcher of the bundled service, on this system's backend, against a stand-in service
// (tests/support/fake_service.cpp): where it listens, why it did not start (its own words and
// how it ended), its arguments as given, and its end.
#include "platform/local_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/stop_signal.h"
#include "text/code_page.h"

namespace quavik {

// This system's launcher for `program` (local_service_backend_*.cpp).
std::unique_ptr<LocalService> make_local_service(const std::filesystem::path& program);
// The stand-in service beside the test.
std::filesystem::path fake_service_program();

namespace {

struct Started {
    std::shared_ptr<ServiceProcess> process;
    std::optional<std::string> host;
    std::string error;
};

// A path from a program text: the file names the program is given arrive as the system's own.
std::filesystem::path path_of(std::string_view text) {
    return std::filesystem::path(to_utf16(text, kProgramCodePage).value_or(u"?"));
}

Started start(LocalService& service, std::string_view stock) {
    Started started;
    started.process =
        service.start({stock.empty() ? std::filesystem::path() : path_of(stock)}, &started.error);
    if (started.process != nullptr) {
        const StopSignal stop;
        started.host = started.process->await_listening(stop, &started.error);
    }
    return started;
}

TEST(LocalServiceTest, SaysWhereItListensAndEndsWhenAsked) {
    const auto service = make_local_service(fake_service_program());
    const Started started = start(*service, "");
    ASSERT_NE(started.process, nullptr) << started.error;
    EXPECT_EQ(started.host.value_or("(none)"), "127.0.0.1:4321") << started.error;
    EXPECT_TRUE(started.process->running());
    started.process->end();
    EXPECT_FALSE(started.process->running());
    // What it still logs ends with it.
    const StopSignal stop;
    started.process->relay_messages(stop);
}

TEST(LocalServiceTest, TellsWhyItDidNotStart) {
    struct Case {
        const char* name;
        const char* stock;
        std::string expected;  // the whole reason
    };
    const Case cases[] = {
        {"its last words and exit code", "fail",
         "it ended with exit code 2: quavik-service: no good row in stock.csv"},
        {"nothing said", "silent", "it ended with exit code 0"},
        {"an argument with spaces, quotes and backslashes, as given",
         "C:\\stock files\\a \"b\" c\\",
         "it ended with exit code 3: stock=C:\\stock files\\a \"b\" c\\"},
        {"a Chinese file name", "号码 库存.csv", "it ended with exit code 3: stock=号码 库存.csv"},
    };
    const auto service = make_local_service(fake_service_program());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Started started = start(*service, c.stock);
        ASSERT_NE(started.process, nullptr) << started.error;
        EXPECT_EQ(started.host, std::nullopt);
        EXPECT_EQ(started.error, c.expected);
        EXPECT_FALSE(started.process->running());
    }
}

TEST(LocalServiceTest, AMissingProgramIsNoProcess) {
    const auto service =
        make_local_service(fake_service_program().parent_path() / "no-such-service");
    std::string error;
    EXPECT_EQ(service->start({}, &error), nullptr);
    EXPECT_NE(error.find("cannot run"), std::string::npos) << error;
}

TEST(LocalServiceTest, AWaitStopsWhenTheProgramCloses) {
    const auto service = make_local_service(fake_service_program());
    std::string error;
    const auto process = service->start({}, &error);
    ASSERT_NE(process, nullptr) << error;
    StopSignal stop;
    stop.raise();
    process->relay_messages(stop);  // returns at once
    EXPECT_TRUE(process->running());
}

}  // namespace
}  // namespace quavik
