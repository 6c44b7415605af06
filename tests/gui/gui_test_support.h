#pragma once
// Helpers for the GUI tests: the window built through the frame with the real toolkit, fakes for
// the other facilities, and waiting for conditions while the toolkit runs.
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include "backends/fake/fake_platform.h"
#include "backends/wx/main_frame.h"
#include "backends/wx/units.h"
#include "backends/wx/wx_gui.h"
#include "frame/event_dispatcher.h"
#include "frame/frame.h"

namespace quavik::testing {

extern wx::WxGui* g_gui;

// Lets the toolkit run until `condition` holds or `timeout` passes; returns the condition.
inline bool wait_for(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

// What the screen shows in `rect` (screen coordinates), as the X server holds it.
class ScreenShot {
  public:
    explicit ScreenShot(const wxRect& rect)
        : rect_(rect),
          pixbuf_(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y,
                                             rect.width, rect.height)) {}
    ~ScreenShot() {
        if (pixbuf_ != nullptr) {
            g_object_unref(pixbuf_);
        }
    }
    ScreenShot(const ScreenShot&) = delete;
    ScreenShot& operator=(const ScreenShot&) = delete;

    bool ok() const { return pixbuf_ != nullptr; }
    int width() const { return rect_.width; }
    int height() const { return rect_.height; }
    // Red, green, blue of the pixel at x, y (0-based within the rectangle).
    const guchar* pixel(int x, int y) const {
        return gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
               x * gdk_pixbuf_get_n_channels(pixbuf_);
    }
    bool save(const std::string& png) const {
        return gdk_pixbuf_save(pixbuf_, png.c_str(), "png", nullptr, nullptr);
    }

  private:
    wxRect rect_;
    GdkPixbuf* pixbuf_;
};

// The start window built by load_start_window, with the real GUI and fake other facilities.
class StartWindow {
  public:
    StartWindow() : StartWindow(nullptr, nullptr) {}
    // With a real HTTP client, thread starter and bundled service instead of the fakes.
    StartWindow(HttpClient* http, Threads* threads, LocalService* local_service = nullptr)
        : program_(Facilities{*g_gui, http ? *http : fakes_.http, fakes_.message_box, fakes_.shell,
                              threads ? *threads : fakes_.threads,
                              local_service ? *local_service : fakes_.local_service}) {
        program_.frame.definitions = load_window_definitions();
        program_.frame.events = std::make_unique<EventDispatcher>(program_);
        program_.executable_path = "/proc/self/exe";
        program_version_info = create_file_version_info();
        load_start_window(program_, kStartWindowName);
    }
    ~StartWindow() {
        if (program_.window->exists()) {
            program_.window->close();
        }
        wait_for([] { return !g_gui->any_window_exists(); });
        // A closed frame is deleted when the toolkit is next idle; until then it still gets the
        // toolkit's events, and its program must outlive them.
        wait_for([] { return wxTopLevelWindows.IsEmpty(); });
        release_program_globals();
    }

    wx::MainFrame& frame() { return *g_gui->frame(); }
    Program& program() { return program_; }
    fake::FakePlatform& fakes() { return fakes_; }

  private:
    fake::FakePlatform fakes_;
    Program program_;
};

}  // namespace quavik::testing
