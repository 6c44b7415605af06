// Running out of memory anywhere in the running program, not only in the text allocator, ends it
// the one fatal way: the message, exit code -1 (255 here), no exit routines. The child of the
// death test lowers its address-space limit, then asks for an ordinary (if large) buffer.
// (The Windows build's counterpart is in tests/win32/frame_exit_test.cpp.)
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backends/fake/fake_platform.h"
#include "frame/frame.h"

namespace quavik {
namespace {

std::filesystem::path g_marker;
void write_marker() {
    std::ofstream(g_marker) << "ran";
}

// Where the request's memory goes, so that the request is not optimised away.
char* volatile g_allocated = nullptr;

TEST(MemoryExhaustionTest, AFailedOperatorNewIsFatalWithoutExitRoutines) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer has its own allocator: it maps its shadow memory beyond "
                    "any address-space limit and reports a failed request itself";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake::FakePlatform platform;
    Program program{platform.facilities()};
    program.executable_path = "/nonexistent/quavik";
    g_marker = std::filesystem::temp_directory_path() /
               ("quavik-exit-marker-new-" + std::to_string(::getpid()));
    std::filesystem::remove(g_marker);
    register_exit_routine(program.frame, write_marker);
    // Inside the event loop: 1 GiB asked for under a 512 MiB limit.
    platform.gui.loop_steps.push_back([] {
        const rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        g_allocated = new char[std::size_t{1} << 30];
        g_allocated[0] = 1;
    });

    EXPECT_EXIT(run_program(program), ::testing::ExitedWithCode(255), "内存不足：无法分配内存");
    EXPECT_FALSE(std::filesystem::exists(g_marker)) << "an exit routine ran on a fatal error";
    if (program_version_info != nullptr) {
        release_program_globals();
    }
}

}  // namespace
}  // namespace quavik
