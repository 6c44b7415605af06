// The threads facility's own rules, over real threads: results stop at close(), the stop signal
// reaches the workers and close() lets them return, and a watch's routine runs exactly when it
// must. (The toolkit backends add only how a thread starts and how a task reaches the loop.)
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace quavik {
namespace {

// A main-thread queue that the test empties by hand.
class QueueThreads : public Threads {
  public:
    // Runs what has been handed to the main thread so far; returns how many tasks it found.
    int run_queued() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(queue_);
        }
        for (auto& task : tasks) {
            task();
        }
        return static_cast<int>(tasks.size());
    }
    int queued() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(queue_.size());
    }

  protected:
    void start_thread(std::function<void()> routine) override {
        std::thread(std::move(routine)).detach();
    }
    void queue_for_main_thread(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

TEST(ThreadsTest, NoResultRunsAfterClose) {
    QueueThreads threads;
    std::atomic<int> ran{0};
    std::atomic<bool> first_posted{false};
    threads.run_on_new_thread([&](int) {
        threads.post_to_main_thread([&] { ++ran; });
        first_posted = true;
        // The second result comes once the program has closed.
        while (!threads.stop_signal().raised()) {
            std::this_thread::yield();
        }
        threads.post_to_main_thread([&] { ++ran; });
    });
    while (!first_posted) {
        std::this_thread::yield();
    }
    threads.close();  // returns once the worker has returned
    EXPECT_TRUE(threads.closed());
    EXPECT_EQ(threads.queued(), 1) << "the late result was queued";
    EXPECT_EQ(threads.run_queued(), 1);
    EXPECT_EQ(ran.load(), 0) << "a result that was already queued ran after close()";
}

TEST(ThreadsTest, CloseRaisesTheStopSignalAndLetsWorkersReturn) {
    QueueThreads threads;
    constexpr int kWorkers = 4;
    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    for (int i = 0; i < kWorkers; ++i) {
        threads.run_on_new_thread([&](int) {
            ++started;
            while (!threads.stop_signal().raised()) {
                std::this_thread::yield();
            }
            ++returned;
        });
    }
    while (started < kWorkers) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(threads.stop_signal().raised());
    threads.close();
    EXPECT_TRUE(threads.stop_signal().raised());
    EXPECT_EQ(returned.load(), kWorkers);
    threads.close();  // a second close does nothing
}

TEST(StopSignalTest, AWatchRunsOnceWhileItLives) {
    StopSignal signal;
    int calls = 0;
    {
        StopSignal::Watch gone(&signal, [&] { calls += 100; });
    }
    StopSignal::Watch watch(&signal, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    std::thread raiser([&] { signal.raise(); });
    raiser.join();
    EXPECT_EQ(calls, 1) << "the ended watch must not run, the living one once";
    signal.raise();
    EXPECT_EQ(calls, 1);
    StopSignal::Watch late(&signal, [&] { calls += 10; });
    EXPECT_EQ(calls, 11) << "a watch on a raised signal runs at once";
    StopSignal::Watch none(nullptr, [&] { calls += 1000; });
    EXPECT_EQ(calls, 11);
}

}  // namespace
}  // namespace quavik
