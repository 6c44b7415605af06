// The Windows threads facility: results reach the main thread through its hidden window, also
// when the system refuses the message that should wake it, and none runs once it is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "backends/win32/win32_gui.h"

namespace quavik {
namespace {

// The system refuses every wake-up message, as it does when the main thread's queue is full.
class RefusedWakeUps : public win32::Win32Threads {
  public:
    using Win32Threads::Win32Threads;
    std::atomic<int> refused{0};

  protected:
    bool wake_main_thread() override {
        ++refused;
        return false;
    }
};

// Pumps the main thread's messages until `done` holds (or 30 s pass).
bool pump_until(const std::function<bool()>& done) {
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!done() && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    }
    return done();
}

TEST(Win32ThreadsTest, AResultArrivesWhenItsMessageIsRefused) {
    RefusedWakeUps threads(GetModuleHandleA(nullptr));
    const DWORD main_thread = GetCurrentThreadId();
    DWORD ran_on = 0;
    threads.run_on_new_thread(
        [&](int) { threads.post_to_main_thread([&] { ran_on = GetCurrentThreadId(); }); });
    ASSERT_TRUE(pump_until([&] { return ran_on != 0; })) << "the result was lost";
    EXPECT_EQ(ran_on, main_thread);
    EXPECT_EQ(threads.refused.load(), 1);
    threads.close();
}

TEST(Win32ThreadsTest, NothingRunsAfterClose) {
    win32::Win32Threads threads(GetModuleHandleA(nullptr));
    std::atomic<bool> posted{false};
    int ran = 0;
    threads.run_on_new_thread([&](int) {
        threads.post_to_main_thread([&] { ++ran; });
        posted = true;
    });
    while (!posted) {
        Sleep(1);
    }
    threads.close();             // the result is queued, its message waiting
    threads.run_queued_tasks();  // what the hidden window does with the message
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace quavik
