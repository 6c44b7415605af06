#pragma once
// A signal that tells blocking work on a worker thread to stop: raised once, by the main thread
// when the program closes (platform/thread.h), and watched by the work (an HTTP transfer).
#include <atomic>
#include <functional>
#include <list>
#include <mutex>

namespace quavik {

class StopSignal {
  public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Safe from any thread.
    bool raised() const { return raised_.load(std::memory_order_acquire); }

    // Raises the signal and calls every watch's routine, on this thread. Later calls do nothing.
    void raise();

    // While it lives, `on_raise` is called when the signal is raised (at once, on this thread,
    // when it already is), so that work blocked in a system call can be woken (a handle closed).
    // Once the watch is gone, the routine has either run to its end or will never run.
    class Watch {
      public:
        Watch(const StopSignal* signal, std::function<void()> on_raise);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

      private:
        StopSignal* signal_;
        std::list<std::function<void()>>::iterator entry_;
    };

  private:
    std::atomic<bool> raised_{false};
    std::mutex mutex_;  // guards watches_ and orders raise() against a watch's end
    std::list<std::function<void()>> watches_;
};

}  // namespace quavik
