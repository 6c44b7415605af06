// The frame: start-up order, the quit rule, exit routines and fatal errors.
#include "frame/frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "backends/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace quavik {
namespace {

using fake::FakePlatform;
using fake::FakeWindow;

struct FrameFixture : ::testing::Test {
    FakePlatform platform;
    // Declared after platform, so members initialise in this order and facilities() is called on a
    // platform that already exists.
    Program program{platform.facilities()};

    // The path leads nowhere, so the version cannot be read and the label gets the 未知 text that
    // the expected log checks for.
    FrameFixture() { program.executable_path = "/nonexistent/quavik"; }
    ~FrameFixture() override {
        // A test that stops before shutdown must not leave the record to the next one.
        if (program_version_info != nullptr) {
            release_program_globals();
        }
    }
};

TEST_F(FrameFixture, StartsBuildsRunsAndShutsDownInOrder) {
    // The first loop step closes the window, which posts quit 0 and ends the loop.
    platform.gui.loop_steps.push_back([&] { platform.gui.window()->close(); });

    EXPECT_EQ(run_program(program), 0);

    // The order here is the rule: a pump before building, a second pump before the created event's
    // text is set, and show only after that.
    const std::vector<std::string> expected = {
        "pump",  // messages already waiting, before delivery is held back
        "build 启动窗口",
        "pump",                                                    // still without events
        "set_text 标签 当前版本：未知（无法读取程序的版本信息）",  // the created event
        "show",
        "loop",
        "close",
        "quit 0",
        "loop ended",
        "release",
    };
    EXPECT_EQ(platform.gui.log, expected);
    EXPECT_EQ(program_version_info, nullptr) << "release_program_globals did not run";
}

TEST_F(FrameFixture, IgnoredSettingsLinesAreToldOnceWhenTheWindowIsUp) {
    const testing::TempDir dir;
    program.settings_files = {
        dir.write_text("quavik.conf", "search_host = a b\nsearch_host = ok\n")};
    bool shown_when_told = false;
    platform.gui.loop_steps.push_back([&] { platform.gui.window()->close(); });
    // The message-box hook is set once the window exists, so it can record whether that window was
    // already visible when the box appeared.
    platform.gui.on_built = [&](FakeWindow& window) {
        platform.message_box.on_show = [&] { shown_when_told = window.shown(); };
    };

    EXPECT_EQ(run_program(program), 0);

    ASSERT_EQ(platform.message_box.shown.size(), 1u);
    EXPECT_TRUE(shown_when_told) << "the box came before the window";
    EXPECT_NE(platform.message_box.shown[0].text.find("quavik.conf 第 1 行"), std::string::npos)
        << platform.message_box.shown[0].text;
    EXPECT_EQ(program.endpoints.search_host, "ok") << "the next valid line stands in";
}

TEST_F(FrameFixture, CreatedEventRunsOnceWhileTheWindowIsStillHidden) {
    // Starts true, so EXPECT_FALSE passes only if the created event really ran while the window
    // was hidden.
    bool shown_during_created = true;
    int created_runs = 0;
    platform.gui.on_built = [&](FakeWindow& window) {
        window.on_set_text = [&](std::string_view unit) {
            if (unit == "标签") {
                ++created_runs;
                shown_during_created = window.shown();
            }
        };
    };
    platform.gui.loop_steps.push_back([&] { platform.gui.window()->close(); });

    run_program(program);

    EXPECT_EQ(created_runs, 1);
    EXPECT_FALSE(shown_during_created);
}

TEST_F(FrameFixture, WindowClosedDuringItsCreatedEventEndsTheProgramWithZero) {
    platform.gui.on_built = [](FakeWindow& window) {
        // This closes the window from inside its created event, before show and before the loop.
        window.on_set_text = [&window](std::string_view) { window.close(); };
    };

    EXPECT_EQ(run_program(program), 0);

    const auto& log = platform.gui.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "show"), 0) << "a closed window was shown";
    EXPECT_EQ(std::count(log.begin(), log.end(), "loop"), 0) << "the loop ran without a window";
    // Destroyed before the event loop ran: no quit message is posted.
    EXPECT_EQ(platform.gui.quit_code, -1);
    EXPECT_EQ(log.back(), "release");
    EXPECT_EQ(program_version_info, nullptr);
}

// Reset to null when the test ends, so no routine writes through a dangling pointer.
std::vector<int>* g_exit_log = nullptr;  // exit routines take no arguments
void first_routine() {
    g_exit_log->push_back(1);
}
void second_routine() {
    g_exit_log->push_back(2);
}

TEST_F(FrameFixture, ExitRoutinesRunOnceEachInRegistrationOrder) {
    std::vector<int> exit_log;
    g_exit_log = &exit_log;
    // The list holds unique entries in first-registration order: second, first, release. That
    // makes 3 entries, run as 2 then 1.
    register_exit_routine(program.frame, second_routine);
    register_exit_routine(program.frame, first_routine);
    register_exit_routine(program.frame, second_routine);  // already there: stays one entry
    // There has to be a record for release_program_globals to free, so the null check afterwards
    // shows that it ran.
    program_version_info = create_file_version_info();
    register_exit_routine(program.frame, release_program_globals);
    register_exit_routine(program.frame, release_program_globals);

    EXPECT_EQ(program.frame.exit_routines.size(), 3u);
    // end_program hands back the given code and leaves the routine list empty.
    EXPECT_EQ(end_program(program, 0), 0);
    EXPECT_EQ(exit_log, (std::vector<int>{2, 1}));
    EXPECT_TRUE(program.frame.exit_routines.empty());
    EXPECT_EQ(program_version_info, nullptr);
    g_exit_log = nullptr;
}

// The marker file tells whether an exit routine ran in the child of a death test.
std::filesystem::path g_marker;
void write_marker() {
    std::ofstream(g_marker) << "ran";
}

TEST_F(FrameFixture, WindowThatCannotBeBuiltIsFatalWithoutExitRoutines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process id in the name keeps runs that happen at the same time from sharing one marker.
    g_marker = std::filesystem::temp_directory_path() /
               ("quavik-exit-marker-" + std::to_string(::getpid()));
    // A marker left over from an earlier run would make the exists check fail for the wrong
    // reason.
    std::filesystem::remove(g_marker);
    platform.gui.fail_build = true;
    register_exit_routine(program.frame, write_marker);

    // The child exits with 255 and prints the message, and write_marker must not run in it.
    EXPECT_EXIT(run_program(program), ::testing::ExitedWithCode(255), "无法创建窗口");
    EXPECT_FALSE(std::filesystem::exists(g_marker)) << "an exit routine ran on a fatal error";
}

TEST(AllocatorTest, FailedMemoryRequestIsFatalAndNamesTheSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1 << 62 is 4611686018427387904 bytes, and the fatal message has to give that size in
    // decimal.
    EXPECT_EXIT(allocate_text(std::size_t{1} << 62), ::testing::ExitedWithCode(255),
                "4611686018427387904");
}

}  // namespace
}  // namespace quavik
