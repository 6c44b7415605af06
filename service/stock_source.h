#pragma once
// Where the service takes its stock from: the operator's stock file, read again whenever it
// changes, or the bundled sample while there is no file or none of it could be loaded yet.
//
// Requests take a shared pointer to the stock of the moment and answer from it alone, so a
// reload replaces the stock between two requests, never under one: each request sees the old
// stock or the new one whole. A file that cannot be loaded leaves the current stock as it is.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "stock.h"
#include "stock_reader.h"

namespace quavik {

class StockSource {
  public:
    using Log = std::function<void(const std::string& line)>;

    // Serves `sample` until `file` loads; an empty `file` serves the sample alone. Every line
    // of every load report goes to `log`.
    StockSource(std::shared_ptr<const Stock> sample, std::filesystem::path file,
                const StockLimits& limits, Log log);
    ~StockSource();
    StockSource(const StockSource&) = delete;
    StockSource& operator=(const StockSource&) = delete;

    std::shared_ptr<const Stock> current() const;

    // Reads the file now, changed or not. True when its stock replaced the current one.
    bool reload();
    // Watches the file from a thread of its own: its size and modification time are looked at
    // every `interval`, and a change reloads it. A file caught while it is being written (its
    // size or time moved during the read) is read again at the next look.
    void watch(std::chrono::milliseconds interval);
    // Has the watching thread reload the file at once (SIGHUP, for one).
    void request_reload();

  private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;
    bool load(const Stamp& before);

    std::filesystem::path file_;
    StockLimits limits_;
    Log log_;
    mutable std::mutex mutex_;  // guards current_
    std::shared_ptr<const Stock> current_;
    Stamp loaded_;  // of the file as last read, by the watching thread or before it started

    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool reload_requested_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace quavik
