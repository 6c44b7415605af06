#pragma once
// The bundled number-search service, quavik-service, run by the program as a child process
// whose life the system ties to the program's: it listens on 127.0.0.1 at a port the system
// picks, and it ends when the program ends, however the program ends (a kill included: the
// parent-death signal on Linux, a job object that kills on close on Windows).
//
// A child process rather than a server thread: the service is the very program an operator
// runs on its own, the window's process maps none of its libraries and threads (start-up and
// memory stay as they were), and nothing a stock file holds can take the window down.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/stop_signal.h"

namespace quavik {

// What the program starts the service with.
struct LocalServiceOptions {
    std::filesystem::path stock_file;  // empty: the service's own sample stock
};

// One started service process. Dropping the last reference ends it.
class ServiceProcess {
  public:
    virtual ~ServiceProcess() = default;
    // On a worker thread: waits until the service says where it listens, at most
    // kListenWaitMilliseconds, or until `stop` is raised. The host ("127.0.0.1:PORT"), or nothing
    // with the reason in `*error` (what the service said before it ended, say).
    virtual std::optional<std::string> await_listening(const StopSignal& stop,
                                                       std::string* error) = 0;
    // On the same worker thread, after await_listening: passes what the service writes on its
    // error output on to the program's, until the service ends or `stop` is raised.
    virtual void relay_messages(const StopSignal& stop) = 0;
    // Whether the process still runs (main thread).
    virtual bool running() = 0;
    // Ends the process now (main thread); running() is false from then on.
    virtual void end() = 0;

    static constexpr int kListenWaitMilliseconds = 20000;
};

// What the service writes while it starts, as both backends read it: its standard output up to
// the line that says where it listens ("listening on http://127.0.0.1:PORT"), and the last line
// of its error output, the reason when it ends without listening. Bounded, whatever it writes.
class ServiceStartOutput {
  public:
    void add_output(std::string_view bytes);
    void add_errors(std::string_view bytes);
    // The host of the listening line once it has come whole: "127.0.0.1:PORT".
    std::optional<std::string> host() const { return host_; }
    // Why the service is not listening, once it has ended (or could not be waited for):
    // `ending` ("it ended with exit code 1"), and its last error line when there is one.
    std::string failure(std::string_view ending) const;

    static constexpr std::size_t kMaxLineBytes = 512;

  private:
    std::string output_line_;
    bool output_done_ = false;
    std::optional<std::string> host_;
    std::string error_line_;  // the line being written
    std::string last_error_;  // the last complete, non-empty line
};

class LocalService {
  public:
    virtual ~LocalService() = default;
    // Main thread: starts the service's process and returns at once, without waiting for it to
    // listen. Nothing, with the reason in `*error`, when the process cannot be started at all
    // (its program is missing, say).
    virtual std::shared_ptr<ServiceProcess> start(const LocalServiceOptions& options,
                                                  std::string* error) = 0;
};

}  // namespace quavik
