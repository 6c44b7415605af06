/*
 * Implements the test fakes: each call appends a line to a shared call log or a record list, and
 * answers from fields a test set beforehand. FakeGui builds one FakeWindow that writes into the
 * gui's own log, and the window reports its closing to the event sink. FakeThreads holds every
 * worker routine and main-thread task until the test runs them, so no code here starts a real
 * thread.
 */
#include "backends/fake/fake_platform.h"

#include <algorithm>

#include "platform/window_model.h"

namespace quavik::fake {

Window* FakeGui::build_window(const WindowDefinition& definition, EventSink& events) {
    log.push_back("build " + std::string(definition.name));
    if (fail_build) {
        return nullptr;
    }
    // A new build destroys the previous window, along with any pointer to it that a test kept.
    window_ = std::make_unique<FakeWindow>(definition, events, log);
    if (on_built) {
        on_built(*window_);
    }
    return window_.get();
}

void FakeGui::process_pending_messages() {
    log.push_back("pump");
}

bool FakeGui::any_window_exists() const {
    return window_ && window_->exists();
}

void FakeGui::run_message_loop() {
    log.push_back("loop");
    // Quit is checked before each step, so a step that posts quit ends the loop even with steps
    // left; steps added while the loop runs are run too.
    while (!quit_posted_ && !loop_steps.empty()) {
        auto step = std::move(loop_steps.front());
        loop_steps.pop_front();
        step();
    }
    log.push_back("loop ended");
}

void FakeGui::post_quit(int code) {
    log.push_back("quit " + std::to_string(code));
    quit_posted_ = true;
    quit_code = code;
}

void FakeGui::release() {
    log.push_back("release");
}

FakeWindow::FakeWindow(const WindowDefinition& definition, EventSink& events, CallLog& log)
    : events_(events), log_(log) {
    // Every unit starts with its definition's initial text; a unit that was never defined reads as
    // empty.
    for (const UnitRow& unit : definition.units) {
        texts_[std::string(unit.name)] = definition.initial_text(unit);
    }
}

std::string FakeWindow::read_text(std::string_view unit) {
    const auto found = texts_.find(unit);
    return found == texts_.end() ? std::string() : found->second;
}

void FakeWindow::set_text(std::string_view unit, std::string_view text) {
    log_.push_back("set_text " + std::string(unit) + " " + std::string(text));
    texts_[std::string(unit)] = text;
    if (on_set_text) {
        on_set_text(unit);
    }
}

bool FakeWindow::set_address(std::string_view unit, std::string_view url) {
    log_.push_back("set_address " + std::string(unit) + " " + std::string(url));
    if (browser_fails) {
        return false;
    }
    address_[std::string(unit)] = url;
    addresses.emplace_back(url);
    return true;
}

std::string FakeWindow::address(std::string_view unit) const {
    const auto found = address_.find(unit);
    return found == address_.end() ? std::string() : found->second;
}

void FakeWindow::show_and_activate() {
    log_.push_back("show");
    shown_ = true;
}

void FakeWindow::close() {
    // A second close does nothing, so the sink hears of only one destruction per window, even when
    // a handler closes it again.
    if (!exists_) {
        return;
    }
    log_.push_back("close");
    exists_ = false;
    shown_ = false;
    events_.window_destroyed();
}

std::string FakeHttp::fetch_url_bytes(std::string_view url, FetchInfo* info,
                                      const StopSignal* stop) {
    requests.emplace_back(url);
    // The URL is recorded first, then the stop is checked before the scripted answers, so a raised
    // stop wins even for a known URL.
    stopped.push_back(stop != nullptr && stop->raised());
    if (stopped.back()) {
        if (info != nullptr) {
            *info =
                FetchInfo{.error = std::string(kReasonStopped), .status = 0, .content_type = {}};
        }
        return {};
    }
    const auto found = answers.find(url);
    if (found == answers.end()) {
        if (info != nullptr) {
            *info = FetchInfo{.error = "无法连接到服务器", .status = 0, .content_type = {}};
        }
        return {};
    }
    if (info != nullptr) {
        *info = found->second.info;
    }
    return found->second.bytes;
}

int FakeMessageBoxes::show_box(std::string_view text, std::string_view caption, unsigned flags) {
    shown.push_back({std::string(text), std::string(caption), flags});
    if (on_show) {
        on_show();
    }
    // up_ counts the boxes shown and not yet returned; a while_up hook that shows another box
    // raises it to 2, and boxes_up_at_once keeps that peak.
    ++up_;
    boxes_up_at_once = std::max(boxes_up_at_once, up_);
    if (while_up) {
        // Copied, because the hook may show more boxes, which grows `shown` and can move its
        // elements.
        const ShownMessage box = shown.back();
        while_up(box);
    }
    --up_;
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The low four bits pick the button set: with no scripted answer left, a yes/no box answers No
    // and any other box answers Ok.
    return (flags & 0x0F) == mb::kYesNo ? mb::kResultNo : mb::kResultOk;
}

bool FakeShell::open_url_in_browser(std::string_view url) {
    opened.emplace_back(url);
    return succeed;
}

void FakeThreads::start_thread(std::function<void()> routine) {
    workers_.push_back(std::move(routine));
}

void FakeThreads::queue_for_main_thread(std::function<void()> task) {
    main_tasks_.push_back(std::move(task));
}

void FakeThreads::run_workers() {
    while (!workers_.empty()) {
        auto routine = std::move(workers_.front());
        workers_.pop_front();
        routine();
    }
}

void FakeThreads::run_all() {
    // Main-thread tasks may start new workers, so the rounds repeat until one round leaves both
    // queues empty.
    while (!workers_.empty() || !main_tasks_.empty()) {
        run_workers();
        while (!main_tasks_.empty()) {
            auto task = std::move(main_tasks_.front());
            main_tasks_.pop_front();
            task();
        }
    }
}

std::optional<std::string> FakeServiceProcess::await_listening(const StopSignal&,
                                                               std::string* error) {
    // A scripted failure also marks the process dead, as a service that exits before it listens
    // would be.
    if (!failure_.empty()) {
        alive = false;
        *error = failure_;
        return std::nullopt;
    }
    return host_;
}

std::shared_ptr<ServiceProcess> FakeLocalService::start(const LocalServiceOptions& options,
                                                        std::string* error) {
    starts.push_back(options);
    if (!start_failure.empty()) {
        *error = start_failure;
        return nullptr;
    }
    // Each process takes the listen failure set at the time of its start; a later change affects
    // only later starts.
    processes.push_back(std::make_shared<FakeServiceProcess>(host, listen_failure));
    return processes.back();
}

}  // namespace quavik::fake
