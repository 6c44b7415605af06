#include "platform/thread.h"

#include <memory>

namespace quavik {

void StopSignal::raise() {
    std::lock_guard lock(mutex_);
    if (raised_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    for (const std::function<void()>& on_raise : watches_) {
        on_raise();
    }
}

StopSignal::Watch::Watch(const StopSignal* signal, std::function<void()> on_raise)
    : signal_(const_cast<StopSignal*>(signal)) {
    if (signal_ == nullptr) {
        return;
    }
    std::lock_guard lock(signal_->mutex_);
    if (signal_->raised()) {
        on_raise();
    }
    entry_ = signal_->watches_.insert(signal_->watches_.end(), std::move(on_raise));
}

StopSignal::Watch::~Watch() {
    if (signal_ != nullptr) {
        std::lock_guard lock(signal_->mutex_);
        signal_->watches_.erase(entry_);
    }
}

void Threads::run_on_new_thread(std::function<void(int)> routine, int argument) {
    // The worker counts itself from its first step to its last; one that has not started yet
    // when the program closes sees the raised stop signal before it fetches anything.
    start_thread([this, routine = std::move(routine), argument] {
        {
            std::lock_guard lock(mutex_);
            ++running_workers_;
        }
        routine(argument);
        std::lock_guard lock(mutex_);
        --running_workers_;
        workers_done_.notify_all();
    });
}

void Threads::post_to_main_thread(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return;
    }
    // A task already queued when the facility closes is dropped where it would run.
    queue_for_main_thread([this, task = std::move(task)] {
        if (!closed()) {
            task();
        }
    });
}

void Threads::close() {
    std::unique_lock lock(mutex_);
    if (closed_) {
        return;
    }
    closed_ = true;
    lock.unlock();
    stop_.raise();
    lock.lock();
    workers_done_.wait_for(lock, std::chrono::milliseconds(kStopWaitMilliseconds),
                           [this] { return running_workers_ == 0; });
}

bool Threads::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace quavik
