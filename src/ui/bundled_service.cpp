#include "ui/bundled_service.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/message_box.h"
#include "update/update_check.h"

namespace quavik {

namespace {

// Main thread: what the worker that waited for `process` found out.
void on_listening(Program& program, const std::shared_ptr<ServiceProcess>& process,
                  const std::optional<std::string>& host, const std::string& error) {
    BundledServiceState& service = program.bundled_service;
    if (service.process != process) {
        return;  // a process given up on meanwhile
    }
    auto waiting = std::exchange(service.waiting, nullptr);
    if (host) {
        service.host = *host;
        // Said once, for whoever reads the program's log: its own requests follow.
        std::fprintf(stderr, "quavik: the bundled service listens on http://%s\n",
                     service.host.c_str());
        if (waiting) {
            waiting(service.host);
        }
        return;
    }
    service.process.reset();
    std::fprintf(stderr, "quavik: the bundled service did not start: %s\n", error.c_str());
    if (waiting && program.window != nullptr && program.window->exists()) {
        program.facilities.message_box.show_message_box(std::string(kTextServiceFailed) + error,
                                                        kCaptionNotice, mb::kOk | mb::kIconError);
    }
}

}  // namespace

bool uses_bundled_service(const Program& program) {
    return program.endpoints.search_host == kLocalSearchHost;
}

void start_bundled_service(Program& program) {
    BundledServiceState& service = program.bundled_service;
    if (service.process != nullptr) {
        if (service.host.empty() || service.process->running()) {
            return;  // starting, or listening
        }
        service.process.reset();  // it ended on its own: a new one
        service.host.clear();
    }
    std::string error;
    service.process =
        program.facilities.local_service.start({program.endpoints.stock_file}, &error);
    if (service.process == nullptr) {
        on_listening(program, nullptr, std::nullopt, error);
        return;
    }
    // The worker waits for the service to say where it listens, then passes on what it logs
    // until it ends or the program closes. It touches nothing of the program but the process
    // and the threads facility; the answer comes back to the main thread.
    Threads& threads = program.facilities.threads;
    Program* const owner = &program;
    threads.run_on_new_thread([process = service.process, &threads, owner](int) {
        std::string error;
        const std::optional<std::string> host =
            process->await_listening(threads.stop_signal(), &error);
        threads.post_to_main_thread(
            [owner, process, host, error] { on_listening(*owner, process, host, error); });
        if (host) {
            process->relay_messages(threads.stop_signal());
        }
    });
}

void with_bundled_service(Program& program, std::function<void(std::string_view host)> use) {
    BundledServiceState& service = program.bundled_service;
    if (service.process != nullptr && !service.host.empty() && service.process->running()) {
        use(service.host);
        return;
    }
    service.waiting = std::move(use);
    start_bundled_service(program);
}

void stop_bundled_service(Program& program) {
    BundledServiceState& service = program.bundled_service;
    service.waiting = nullptr;
    if (service.process != nullptr) {
        service.process->end();
        service.process.reset();
    }
    service.host.clear();
}

}  // namespace quavik
