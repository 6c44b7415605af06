// The window on a Wayland compositor (a headless weston, started by compositor_e2e.sh): drawn by
// the X11 backend where an X server is at hand (XWayland), by the Wayland backend where none
// is. Either way every unit shows; on Wayland, where the toolkit draws the title bar itself, the
// title bar and the content together are the window's outer size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "gui_test_support.h"

// Last: X11's headers define names (None) that others use.
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>

namespace quavik::testing {
namespace {

// A picture of the compositor's whole screen, taken with weston-screenshooter.
class CompositorShot {
  public:
    CompositorShot() {
        char folder[] = "/tmp/quavik-shot-XXXXXX";
        if (g_mkdtemp(folder) == nullptr) {
            return;
        }
        char* argv[] = {const_cast<char*>("weston-screenshooter"), nullptr};
        gint status = 0;
        if (g_spawn_sync(folder, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                         nullptr, &status, nullptr) &&
            g_spawn_check_wait_status(status, nullptr)) {
            GDir* dir = g_dir_open(folder, 0, nullptr);
            while (const char* name = dir != nullptr ? g_dir_read_name(dir) : nullptr) {
                const std::string file = std::string(folder) + "/" + name;
                if (pixbuf_ == nullptr) {
                    pixbuf_ = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
                }
                g_remove(file.c_str());
            }
            if (dir != nullptr) {
                g_dir_close(dir);
            }
        }
        g_rmdir(folder);
    }
    ~CompositorShot() {
        if (pixbuf_ != nullptr) {
            g_object_unref(pixbuf_);
        }
    }
    CompositorShot(const CompositorShot&) = delete;
    CompositorShot& operator=(const CompositorShot&) = delete;

    bool ok() const { return pixbuf_ != nullptr; }
    int width() const { return gdk_pixbuf_get_width(pixbuf_); }
    int height() const { return gdk_pixbuf_get_height(pixbuf_); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }
    // The pixel's brightness, 0 to 255; outside the screen, 0.
    int brightness(int x, int y) const {
        if (!inside(x, y)) {
            return 0;
        }
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_);
        return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
    bool white(int x, int y) const { return brightness(x, y) == 255; }
    // Where the white HTML view, `view` in client coordinates, stands on the screen: the client
    // area's origin. The compositor's background has no such stretch of white.
    std::optional<wxPoint> client_origin(const wxRect& view) const {
        for (int y = 0; y + view.height <= height(); ++y) {
            int run = 0;
            for (int x = 0; x < width(); ++x) {
                run = white(x, y) ? run + 1 : 0;
                if (run == view.width && white(x - run + 1, y + view.height - 1) &&
                    !white(x - run + 1, y - 1)) {
                    return wxPoint(x - run + 1 - view.x, y - view.y);
                }
            }
        }
        return std::nullopt;
    }
    // How many pixels of `rect` are darker than any face, edge or border of a unit: a caption's
    // ink, black, coloured, or grey in a window that is not active.
    int dark_pixels(const wxRect& rect) const {
        int dark = 0;
        for (int y = rect.y; y < rect.GetBottom(); ++y) {
            for (int x = rect.x; x < rect.GetRight(); ++x) {
                dark += inside(x, y) && brightness(x, y) < 170;
            }
        }
        return dark;
    }
    // The length of the stretch of window-bright pixels through (x, y) along a row or a column:
    // the window's own greys and whites, against the compositor's darker background and the
    // shadow around the window.
    int bright_run(int x, int y, bool along_row) const {
        constexpr int kWindowBright = 200;
        const int dx = along_row ? 1 : 0;
        const int dy = along_row ? 0 : 1;
        int first = 0;
        while (brightness(x - (first + 1) * dx, y - (first + 1) * dy) >= kWindowBright) {
            ++first;
        }
        int last = 0;
        while (brightness(x + (last + 1) * dx, y + (last + 1) * dy) >= kWindowBright) {
            ++last;
        }
        return first + last + 1;
    }

  private:
    GdkPixbuf* pixbuf_ = nullptr;
};

class CompositorGuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* mode = std::getenv("QUAVIK_TEST_COMPOSITOR");
        if (mode == nullptr) {
            GTEST_SKIP() << "runs under a headless weston, started by compositor_e2e.sh";
        }
        mode_ = mode;
        window_ = std::make_unique<StartWindow>();
        ASSERT_TRUE(wait_for([&] { return frame().IsShown(); }));
    }
    void TearDown() override { window_.reset(); }

    wx::MainFrame& frame() { return window_->frame(); }
    const WindowDefinition& definition() {
        return window_->program().frame.definitions->start_window;
    }
    wxRect unit_rect(std::string_view name) {
        for (const UnitRow& row : definition().units) {
            if (row.name == name) {
                return {row.rect.left, row.rect.top, row.rect.width, row.rect.height};
            }
        }
        ADD_FAILURE() << "no unit " << name;
        return {};
    }

    // Waits until the compositor shows the window whole, then checks that the units at its
    // right and bottom edges, the ones a short window loses, show their captions. Returns the
    // screen and the client area's origin on it.
    std::unique_ptr<CompositorShot> shot_with_every_unit(wxPoint* origin) {
        std::unique_ptr<CompositorShot> shot;
        std::optional<wxPoint> found;
        const bool shown = wait_for(
            [&] {
                shot = std::make_unique<CompositorShot>();
                found = shot->ok() ? shot->client_origin(unit_rect("超文本浏览框1")) : std::nullopt;
                return found.has_value();
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(shown) << "the window's white HTML view never showed whole";
        if (!shown) {
            return nullptr;
        }
        *origin = *found;
        // 检测更新 at the right, the version line and 友情提示 at the bottom.
        for (const char* name : {"按钮2", "标签", "标签9"}) {
            SCOPED_TRACE(name);
            const wxRect rect = unit_rect(name);
            EXPECT_GT(shot->dark_pixels(
                          wxRect(origin->x + rect.x, origin->y + rect.y, rect.width, rect.height)),
                      20)
                << "its caption does not show";
        }
        return shot;
    }

    std::string mode_;
    std::unique_ptr<StartWindow> window_;
};

// An X server at hand and no backend chosen: the toolkit's X11 backend draws the window.
TEST_F(CompositorGuiTest, WithXWaylandTheWindowIsAnX11Window) {
    if (mode_ != "xwayland") {
        GTEST_SKIP() << "for the XWayland case";
    }
    EXPECT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
    const wxSize client = frame().GetClientSize();
    EXPECT_GE(client.x, unit_rect("超文本浏览框1").GetRight() + 1);
    EXPECT_GE(client.y, unit_rect("标签").GetBottom() + 1);
    wxPoint origin;
    shot_with_every_unit(&origin);
}

// No X server: the Wayland backend, the title bar the toolkit's own. What shows of the window
// is the outer size, and the content below the title bar holds every unit.
TEST_F(CompositorGuiTest, OnWaylandAloneTheVisibleFrameIsTheOuterSize) {
    if (mode_ != "wayland") {
        GTEST_SKIP() << "for the Wayland case";
    }
    ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()));
    const wxSize outer(definition().outer_width, definition().outer_height);
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(frame().GetHandle()));
    ASSERT_NE(content, nullptr);
    int content_height = 0;
    ASSERT_TRUE(wait_for([&] {
        content_height = gtk_widget_get_allocated_height(content);
        return gtk_widget_get_allocated_width(content) == outer.x && content_height < outer.y;
    })) << "content "
        << gtk_widget_get_allocated_width(content) << " x " << content_height;
    for (const UnitRow& row : definition().units) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_LE(row.rect.left + row.rect.width, outer.x);
        EXPECT_LE(row.rect.top + row.rect.height, content_height);
    }

    wxPoint origin;
    const auto shot = shot_with_every_unit(&origin);
    if (!shot) {
        return;
    }
    // Down the window's left margin (clear of the title bar's icon and text and of every unit),
    // from the top of the title bar to the bottom edge; across the window above the reference
    // box, through the blank HTML view.
    const int title_bar = outer.y - content_height;
    EXPECT_EQ(shot->bright_run(origin.x + 30, origin.y + 200, false), outer.y)
        << "the title bar is " << title_bar << " pixels high";
    EXPECT_EQ(shot->bright_run(origin.x + 200, origin.y + 300, true), outer.x);
}

}  // namespace
}  // namespace quavik::testing
