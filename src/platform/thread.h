#pragma once
// Runs a routine on a new worker thread, and brings results back to the main thread, until the
// program closes: then results still on their way are dropped and the workers' transfers told
// to stop (stop_signal), so that nothing runs against a window that is being released.
// (Not <chrono>: it holds a text that GBK, the Windows build's execution character set, cannot
// write.)
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/stop_signal.h"

namespace quavik {

class Threads {
  public:
    virtual ~Threads() = default;

    // Starts `routine(argument)` on a new thread that is never joined; it ends with the process.
    void run_on_new_thread(std::function<void(int)> routine, int argument = 0);
    // Queues `task` to run on the main thread, inside the event loop. Safe from any thread. Once
    // the facility is closed, the task is dropped, and so is every task still queued.
    void post_to_main_thread(std::function<void()> task);

    // Main thread, before the window is released (frame/frame.h end_program): no task runs from
    // now on, the stop signal is raised, and the workers still running are given up to
    // kStopWaitMilliseconds to notice it and return (a transfer notices within about a second),
    // never the time their transfers would take.
    void close();
    bool closed() const;
    const StopSignal& stop_signal() const { return stop_; }

    static constexpr int kStopWaitMilliseconds = 3000;

  protected:
    // The backend's side. start_thread runs `routine` on a new thread; queue_for_main_thread
    // hands `task` to the main thread's event loop (called with the facility's lock held, never
    // after close()).
    virtual void start_thread(std::function<void()> routine) = 0;
    virtual void queue_for_main_thread(std::function<void()> task) = 0;

  private:
    mutable std::mutex mutex_;
    std::condition_variable workers_done_;
    int running_workers_ = 0;  // started and not yet returned
    bool closed_ = false;
    StopSignal stop_;
};

}  // namespace quavik
