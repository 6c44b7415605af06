/*
 * Holds the stock that requests are answered from and swaps in a newly read stock file when it
 * loads whole. A load stamps the file (size and write time) before and after reading, and
 * publishes the result only when both stamps agree. The pointer swap goes under mutex_, while the
 * watching thread's waits, reload requests and stopping go through wake_mutex_ and wake_. The
 * watcher compares each fresh stamp with loaded_, the stamp taken after the last read. The
 * destructor stops and joins that thread before the members it uses are destroyed.
 */
#include "stock_source.h"

#include <system_error>
#include <utility>

namespace quavik {

StockSource::StockSource(std::shared_ptr<const Stock> sample, std::filesystem::path file,
                         const StockLimits& limits, Log log)
    : file_(std::move(file)), limits_(limits), log_(std::move(log)), current_(std::move(sample)) {}

// Setting stopping_ under wake_mutex_ means the watcher cannot miss it between testing its
// predicate and starting to wait; the join keeps the thread from touching members after they are
// gone.
StockSource::~StockSource() {
    {
        const std::lock_guard lock(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

std::shared_ptr<const Stock> StockSource::current() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

// Any error yields the default Stamp, so a missing file stamps the same on every look and is not
// read again each interval until it appears.
StockSource::Stamp StockSource::stamp() const {
    Stamp stamp;
    std::error_code error;
    stamp.size = std::filesystem::file_size(file_, error);
    if (error) {
        return {};
    }
    stamp.time = std::filesystem::last_write_time(file_, error);
    stamp.exists = !error;
    return stamp;
}

bool StockSource::reload() {
    return load(stamp());
}

bool StockSource::load(const Stamp& before) {
    if (file_.empty()) {
        return false;
    }
    StockLoad loaded = load_stock_file(file_, limits_);
    const Stamp after = stamp();
    // The stamp is kept even when the file is refused, so an unchanged bad file is not read again
    // at every look.
    loaded_ = after;
    if (after != before) {
        // Written to while it was read: the next look reads it again, and only a whole file
        // replaces the stock.
        loaded_ = {};
        log_("stock " + file_.string() + " changed while it was read; it is read again");
        return false;
    }
    for (const std::string& notice : loaded.notices) {
        log_("stock " + file_.string() + ": " + notice);
    }
    for (const RefusedRow& row : loaded.refused) {
        log_("stock " + file_.string() + ": " + refused_row_line(row));
    }
    // refused lists at most kReportedRows rows, while rows_refused() counts all of them; only the
    // difference is logged, as a number.
    if (loaded.rows_refused() > loaded.refused.size()) {
        log_("stock " + file_.string() + ": " +
             std::to_string(loaded.rows_refused() - loaded.refused.size()) +
             " more refused rows are not listed");
    }
    log_(load_summary(loaded, file_.string()));
    if (!loaded.stock) {
        log_(current()->is_sample() ? "serving the bundled sample until the file can be loaded"
                                    : "serving the stock loaded before");
        return false;
    }
    std::shared_ptr<const Stock> replaced;
    {
        const std::lock_guard lock(mutex_);
        // Requests still holding the old pointer keep that stock alive until they finish.
        replaced = std::exchange(current_, std::move(loaded.stock));
    }
    // The old stock goes with its last reader; here, outside the lock, when that is us.
    replaced.reset();
    return true;
}

void StockSource::watch(std::chrono::milliseconds interval) {
    // A second call, or one with no file, starts no thread.
    if (file_.empty() || watcher_.joinable()) {
        return;
    }
    watcher_ = std::thread([this, interval] {
        std::unique_lock lock(wake_mutex_);
        while (!stopping_) {
            // The predicate covers spurious wakeups; the wait ends at the interval, on a request,
            // or on stopping.
            wake_.wait_for(lock, interval, [this] { return stopping_ || reload_requested_; });
            if (stopping_) {
                return;
            }
            // The flag is cleared before unlocking, so a request made during this load sets it
            // again and brings one more pass.
            const bool requested = std::exchange(reload_requested_, false);
            // The lock is released for the stat and the load, so request_reload never waits on a
            // long read; the destructor instead waits in join until the load ends.
            lock.unlock();
            const Stamp now = stamp();
            if (requested || now != loaded_) {
                load(now);
            }
            lock.lock();
        }
    });
}

// The flag is set under wake_mutex_ so that the watcher's predicate sees it.
void StockSource::request_reload() {
    {
        const std::lock_guard lock(wake_mutex_);
        reload_requested_ = true;
    }
    wake_.notify_all();
}

}  // namespace quavik
