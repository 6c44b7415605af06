#include "win32_gui.h"

#include <ole2.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "main_window.h"
#include "owners.h"
#include "platform/allocator.h"
#include "text/web_address.h"
#include "units.h"

extern const unsigned char kBadgePng[];
extern const std::size_t kBadgePng_size;

namespace quavik::win32 {

namespace {

constexpr const char* kTaskReceiverClass = "QuavikTaskReceiver";
// Tasks for the main thread are waiting in the queue.
constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr UINT_PTR kSweepTimer = 1;

LRESULT CALLBACK task_receiver_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* threads = reinterpret_cast<Win32Threads*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (threads != nullptr && message == kRunTasksMessage) {
        threads->run_queued_tasks();
        return 0;
    }
    if (threads != nullptr && message == WM_TIMER && wparam == kSweepTimer) {
        threads->sweep();
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

DWORD WINAPI thread_main(LPVOID parameter) {
    const std::unique_ptr<std::function<void()>> routine(
        static_cast<std::function<void()>*>(parameter));
    (*routine)();
    return 0;
}

}  // namespace

Win32Gui::Win32Gui(HINSTANCE instance) : instance_(instance) {
    // Version 6 of the common controls (asked for by the manifest) draws the system's buttons
    // and edit boxes in the current visual style.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The browser component and the imaging component are COM objects of this thread.
    ole_ = SUCCEEDED(OleInitialize(nullptr));
    ok_ = register_main_window_class(instance) && register_unit_classes(instance);
}

Win32Gui::~Win32Gui() {
    release();
}

Window* Win32Gui::build_window(const WindowDefinition& definition, EventSink& events) {
    if (!ok_ || released_) {
        return nullptr;
    }
    if (!badge_) {
        badge_ = decode_png({kBadgePng, kBadgePng_size});
    }
    auto window = std::make_unique<MainWindow>(definition, events, badge_ ? &*badge_ : nullptr);
    if (!window->build(instance_)) {
        return nullptr;
    }
    window_ = std::move(window);
    return window_.get();
}

bool Win32Gui::pre_translate(MSG& message) {
    return window_ != nullptr && window_->pre_translate_key(message);
}

void Win32Gui::process_pending_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the message loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!pre_translate(message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

bool Win32Gui::any_window_exists() const {
    return window_ != nullptr && window_->exists();
}

void Win32Gui::run_message_loop() {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) {
            return;
        }
        if (!pre_translate(message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

void Win32Gui::post_quit(int code) {
    PostQuitMessage(code);
}

void Win32Gui::release() {
    if (released_) {
        return;
    }
    released_ = true;
    window_.reset();
    if (ole_) {
        OleUninitialize();
        ole_ = false;
    }
}

HWND Win32Gui::main_window() const {
    return any_window_exists() ? window_->handle() : nullptr;
}

int Win32MessageBoxes::show_box(std::string_view text, std::string_view caption, unsigned flags) {
    // Modal to the whole program: owned by the window while it exists, task-modal otherwise.
    const std::string body(text);
    const std::string title(caption);
    HWND owner = gui_.main_window();
    UINT style = flags & (MB_TYPEMASK | MB_ICONMASK);
    if (owner == nullptr) {
        style |= MB_TASKMODAL;
    }
    switch (MessageBoxA(owner, body.c_str(), title.c_str(), style)) {
        case IDYES:
            return mb::kResultYes;
        case IDNO:
            return mb::kResultNo;
        default:
            return mb::kResultOk;
    }
}

bool Win32Shell::open_url_in_browser(std::string_view url) {
    // Nothing but web addresses reaches the shell.
    if (!is_web_address(url)) {
        return false;
    }
    const std::string address(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

Win32Threads::Win32Threads(HINSTANCE instance) {
    WNDCLASSEXA receiver_class{};
    receiver_class.cbSize = sizeof receiver_class;
    receiver_class.lpfnWndProc = task_receiver_procedure;
    receiver_class.hInstance = instance;
    receiver_class.lpszClassName = kTaskReceiverClass;
    RegisterClassExA(&receiver_class);
    receiver_ = CreateWindowExA(0, kTaskReceiverClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    if (receiver_ == nullptr) {
        fatal_error("无法创建线程消息窗口");
    }
    SetWindowLongPtrA(receiver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Threads::~Win32Threads() {
    // Tasks that never ran are released with the queue.
    SetWindowLongPtrA(receiver_, GWLP_USERDATA, 0);
    DestroyWindow(receiver_);
}

void Win32Threads::run_queued_tasks() {
    // One at a time, outside the lock: a task may show a box, under which the receiver runs
    // the next ones.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void Win32Threads::sweep() {
    // A worker queues its result before it counts itself out: when none is left, the queue
    // already holds everything they had to say.
    const bool none_left = outstanding_.load() == 0;
    if (none_left) {
        KillTimer(receiver_, kSweepTimer);
    }
    run_queued_tasks();
}

void Win32Threads::start_thread(std::function<void()> routine) {
    ++outstanding_;
    SetTimer(receiver_, kSweepTimer, kSweepMilliseconds, nullptr);
    // Never joined: the handle is closed at once and the thread ends with the process.
    auto* start = new std::function<void()>([this, routine = std::move(routine)] {
        routine();
        --outstanding_;
    });
    const KernelHandle thread(CreateThread(nullptr, 0, thread_main, start, 0, nullptr));
    if (!thread) {
        delete start;
        fatal_error("无法创建线程");
    }
}

void Win32Threads::queue_for_main_thread(std::function<void()> task) {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(task));
    }
    // A refused wake-up loses nothing: the timer empties the queue while a worker runs.
    wake_main_thread();
}

bool Win32Threads::wake_main_thread() {
    return PostMessageA(receiver_, kRunTasksMessage, 0, 0) != FALSE;
}

}  // namespace quavik::win32
