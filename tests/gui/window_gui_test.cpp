// The start window on the real toolkit: units in place, the reference box, focus and keys.
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "gui_test_support.h"
#include "reference/reference_text.h"

namespace quavik::testing {
namespace {

// The frame extents a window manager reports on the frame's window (_NET_FRAME_EXTENTS).
struct FrameExtents {
    long left, right, top, bottom;
};

GdkAtom frame_extents_atom() {
    return gdk_atom_intern_static_string("_NET_FRAME_EXTENTS");
}

std::optional<FrameExtents> read_frame_extents(GdkWindow* window) {
    GdkAtom type = nullptr;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const bool got =
        gdk_property_get(window, frame_extents_atom(), gdk_atom_intern_static_string("CARDINAL"), 0,
                         4 * 4, FALSE, &type, &format, &length, &data);
    std::optional<FrameExtents> extents;
    // Items of format 32 arrive as longs.
    if (got && format == 32 && length == static_cast<gint>(4 * sizeof(long))) {
        const auto* items = reinterpret_cast<const long*>(data);
        extents = FrameExtents{items[0], items[1], items[2], items[3]};
    }
    g_free(data);
    return extents;
}

// Stands in for the window manager: says the frame has these extents now.
void write_frame_extents(GdkWindow* window, const FrameExtents& extents) {
    const long items[4] = {extents.left, extents.right, extents.top, extents.bottom};
    gdk_property_change(window, frame_extents_atom(), gdk_atom_intern_static_string("CARDINAL"), 32,
                        GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(items), 4);
    gdk_display_flush(gdk_window_get_display(window));
}

// How many pixels of the unit, its edge left out, have a strong colour: a selection's
// background (black text on white has none).
int coloured_pixels(wxWindow* unit) {
    constexpr int kEdge = 4;  // the frame, and the focus ring a box draws there
    const ScreenShot shot(unit->GetScreenRect().Deflate(kEdge));
    if (!shot.ok()) {
        return -1;
    }
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const guchar* p = shot.pixel(x, y);
            coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 100;
        }
    }
    return coloured;
}

// The smallest rectangle around the pixels of `shot` that differ from its top left pixel, the
// background, by more than `threshold` in a channel; empty when there are none.
wxRect ink_box(const ScreenShot& shot, int threshold = 64) {
    const guchar* background = shot.pixel(0, 0);
    int left = shot.width();
    int top = shot.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const guchar* p = shot.pixel(x, y);
            bool ink = false;
            for (int c = 0; c < 3; ++c) {
                ink = ink || std::abs(p[c] - background[c]) > threshold;
            }
            if (ink) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

class WindowGuiTest : public ::testing::Test {
  protected:
    StartWindow window;
    wx::MainFrame& frame = window.frame();

    void SetUp() override {
        ASSERT_TRUE(wait_for([&] { return frame.IsShown() && frame.IsActive(); }))
            << "the window was not shown and activated";
    }

    bool focus_reaches(std::string_view unit) {
        return wait_for([&] { return frame.focused_unit() == unit; });
    }

    void press(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator simulator;
        simulator.Char(key, modifiers);
    }
};

TEST_F(WindowGuiTest, EveryUnitStandsAtItsPlaceWithItsSize) {
    const WindowDefinition& definition = window.program().frame.definitions->start_window;
    for (const UnitRow& row : definition.units) {
        SCOPED_TRACE(std::string(row.name));
        wxWindow* unit = frame.unit(row.name);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetParent(), &frame);
        EXPECT_EQ(unit->GetPosition(), wxPoint(row.rect.left, row.rect.top));
        EXPECT_EQ(unit->GetSize(), wxSize(row.rect.width, row.rect.height));
        EXPECT_TRUE(unit->IsShown());
    }
    EXPECT_FALSE(frame.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame.HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(frame.HasFlag(wxMINIMIZE_BOX));
    EXPECT_TRUE(frame.HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(frame.GetIcon().IsOk());
}

TEST_F(WindowGuiTest, ReferenceBoxShowsTheWholeTextReadOnlyFromTheStart) {
    auto* box = dynamic_cast<wxTextCtrl*>(frame.unit("编辑框1"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsEditable());
    EXPECT_TRUE(box->IsMultiLine());
    EXPECT_EQ(box->GetInsertionPoint(), 0);
    EXPECT_EQ(frame.read_text("编辑框1"), build_reference_text());

    // Selecting all of it and copying yields exactly the reference text.
    box->SetFocus();
    box->SelectAll();
    box->Copy();
    std::string copied;
    ASSERT_TRUE(wait_for([&] {
        if (!wxTheClipboard->Open()) {
            return false;
        }
        wxTextDataObject data;
        const bool got = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        copied = got ? wx::from_wx(data.GetText()) : std::string();
        return got && !copied.empty();
    }));
    EXPECT_EQ(copied, build_reference_text());
}

TEST_F(WindowGuiTest, MultiLineBoxesShowTheirVerticalScrollBarBesideTheText) {
    const WindowDefinition& definition = window.program().frame.definitions->start_window;
    int multi_line_boxes = 0;
    for (const EditRow& edit : definition.edits) {
        SCOPED_TRACE(std::string(edit.name));
        wxWindow* unit = frame.unit(edit.name);
        ASSERT_NE(unit, nullptr);
        auto* widget = static_cast<GtkWidget*>(unit->GetHandle());
        if (!edit.multi_line) {
            EXPECT_FALSE(GTK_IS_SCROLLED_WINDOW(widget));
            continue;
        }
        ++multi_line_boxes;
        ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(widget));
        auto* scrolled = GTK_SCROLLED_WINDOW(widget);
        EXPECT_FALSE(gtk_scrolled_window_get_overlay_scrolling(scrolled));
        GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(scrolled);
        ASSERT_NE(bar, nullptr);
        GtkWidget* text = gtk_bin_get_child(GTK_BIN(scrolled));
        ASSERT_NE(text, nullptr);
        // Shown with the pointer nowhere near, and beside the text rather than over it.
        EXPECT_TRUE(wait_for([&] {
            return gtk_widget_get_mapped(bar) && gtk_widget_get_allocated_width(bar) > 0 &&
                   gtk_widget_get_allocated_width(text) > 0;
        })) << "the scroll bar is not shown";
        EXPECT_LE(gtk_widget_get_allocated_width(text) + gtk_widget_get_allocated_width(bar),
                  gtk_widget_get_allocated_width(widget))
            << "text " << gtk_widget_get_allocated_width(text) << ", scroll bar "
            << gtk_widget_get_allocated_width(bar) << ", box "
            << gtk_widget_get_allocated_width(widget);
    }
    EXPECT_GT(multi_line_boxes, 0);
}

TEST_F(WindowGuiTest, OuterSizeHoldsWhateverFrameExtentsArriveAfterTheWindowIsShown) {
    const WindowDefinition& definition = window.program().frame.definitions->start_window;
    const wxSize outer(definition.outer_width, definition.outer_height);
    const auto client_within = [&](const FrameExtents& extents) {
        return wxSize(outer.x - static_cast<int>(extents.left + extents.right),
                      outer.y - static_cast<int>(extents.top + extents.bottom));
    };
    GdkWindow* gdk_window = gtk_widget_get_window(frame.GetHandle());
    ASSERT_NE(gdk_window, nullptr);
    const std::optional<FrameExtents> own = read_frame_extents(gdk_window);
    ASSERT_TRUE(own) << "the window manager reports no frame extents";
    ASSERT_TRUE(wait_for(
        [&] { return frame.GetSize() == outer && frame.GetClientSize() == client_within(*own); }));

    // Each row differs from the one before, so the toolkit has to take in every change.
    const struct {
        const char* name;
        FrameExtents extents;
    } cases[] = {
        {"an estimate with a resize handle below", {1, 1, 20, 5}},
        {"a taller title bar", {1, 1, 24, 1}},
        {"wider borders all round", {4, 4, 22, 4}},
        {"the window manager's own again", *own},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        write_frame_extents(gdk_window, row.extents);
        const wxSize client = client_within(row.extents);
        EXPECT_TRUE(wait_for([&] {
            return frame.GetSize() == outer && frame.GetClientSize() == client;
        })) << "outer "
            << frame.GetSize().x << "x" << frame.GetSize().y << ", client "
            << frame.GetClientSize().x << "x" << frame.GetClientSize().y << ", expected client "
            << client.x << "x" << client.y;
    }
}

TEST_F(WindowGuiTest, FocusStartsInTheHtmlViewAndTabWalksTheFocusOrder) {
    ASSERT_TRUE(focus_reaches("超文本浏览框1"));
    const std::vector<std::string_view> order = {
        "按钮1", "编辑框2", "编辑框1", "编辑框4", "编辑框3",
        "按钮2", "按钮3",   "按钮4",   "按钮5",   "超文本浏览框1",
    };
    for (std::string_view next : order) {
        press(WXK_TAB);
        EXPECT_TRUE(focus_reaches(next))
            << "Tab did not reach " << next << ", focus is on " << frame.focused_unit();
    }
    // Shift+Tab from the HTML view (no page yet) wraps the other way.
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(focus_reaches("按钮5")) << "focus is on " << frame.focused_unit();
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(focus_reaches("按钮4")) << "focus is on " << frame.focused_unit();
}

TEST_F(WindowGuiTest, EnterStartsNothingAndSpaceClicksTheFocusedButton) {
    frame.focus_unit("按钮1");
    ASSERT_TRUE(focus_reaches("按钮1"));
    press(WXK_RETURN);
    frame.focus_unit("编辑框2");
    ASSERT_TRUE(focus_reaches("编辑框2"));
    press(WXK_RETURN);
    // Let any click the keys might have caused arrive before looking.
    wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(window.fakes().message_box.shown.empty()) << "Enter started a search";
    EXPECT_TRUE(window.fakes().http.requests.empty());

    frame.focus_unit("按钮1");
    ASSERT_TRUE(focus_reaches("按钮1"));
    press(' ');
    // The search with empty boxes is refused with a message.
    EXPECT_TRUE(wait_for([&] { return !window.fakes().message_box.shown.empty(); }))
        << "space did not click 开始选号";
}

TEST_F(WindowGuiTest, EscFromAnEditBoxClosesTheWindow) {
    frame.focus_unit("编辑框3");
    ASSERT_TRUE(focus_reaches("编辑框3"));
    press(WXK_ESCAPE, wxMOD_SHIFT);
    wait_for([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(g_gui->any_window_exists()) << "Shift+Esc closed the window";
    press(WXK_ESCAPE);
    EXPECT_TRUE(wait_for([] { return !g_gui->any_window_exists(); }));
}

TEST_F(WindowGuiTest, FocusComesBackToItsUnitWhenTheWindowIsReactivated) {
    frame.focus_unit("编辑框4");
    ASSERT_TRUE(focus_reaches("编辑框4"));
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 0), wxSize(200, 100));
    other->Show();
    other->Raise();
    ASSERT_TRUE(wait_for([&] { return other->IsActive() && !frame.IsActive(); }));
    other->Destroy();
    frame.Raise();
    ASSERT_TRUE(wait_for([&] { return frame.IsActive(); }));
    EXPECT_TRUE(focus_reaches("编辑框4")) << "focus is on " << frame.focused_unit();
}

// Each box hides its selection while another unit has the focus, or another window is active,
// and keeps it: the same characters show as selected when the focus comes back.
TEST_F(WindowGuiTest, EditBoxesHideTheirSelectionWithoutTheFocus) {
    const WindowDefinition& definition = window.program().frame.definitions->start_window;
    const auto selection_shown = [](wxWindow* box) { return coloured_pixels(box) > 20; };
    const auto selection_hidden = [](wxWindow* box) { return coloured_pixels(box) == 0; };
    for (const EditRow& edit : definition.edits) {
        SCOPED_TRACE(std::string(edit.name));
        auto* box = dynamic_cast<wxTextCtrl*>(frame.unit(edit.name));
        ASSERT_NE(box, nullptr);
        if (box->IsEditable()) {
            frame.set_text(edit.name, "12345");
        }
        frame.focus_unit(edit.name);
        ASSERT_TRUE(focus_reaches(edit.name));
        box->SetSelection(1, 4);
        EXPECT_TRUE(wait_for([&] { return selection_shown(box); })) << "no selection to be seen";

        frame.focus_unit("按钮1");
        ASSERT_TRUE(focus_reaches("按钮1"));
        EXPECT_TRUE(wait_for([&] { return selection_hidden(box); }))
            << coloured_pixels(box) << " pixels of the selection still shown";
        long from = 0;
        long to = 0;
        box->GetSelection(&from, &to);
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, 4);

        // The focus back (a one-line box may select its whole text as it comes).
        frame.focus_unit(edit.name);
        ASSERT_TRUE(focus_reaches(edit.name));
        EXPECT_TRUE(wait_for([&] { return selection_shown(box); })) << "not shown again";

        // Another window active: the box keeps the window's focus, but not the user's.
        auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 0), wxSize(200, 100));
        other->Show();
        other->Raise();
        ASSERT_TRUE(wait_for([&] { return other->IsActive() && !frame.IsActive(); }));
        EXPECT_TRUE(wait_for([&] { return selection_hidden(box); }))
            << "shown while another window is active";
        other->Destroy();
        frame.Raise();
        ASSERT_TRUE(wait_for([&] { return frame.IsActive(); }));
        ASSERT_TRUE(focus_reaches(edit.name));
        EXPECT_TRUE(wait_for([&] { return selection_shown(box); }))
            << "not shown when the window is active again";
        box->SetSelection(0, 0);
    }
}

// A font's height in the window's definition is the characters' own height: the ink of a line that
// holds ideographs is that high, within what the face's own design adds or leaves (a pixel or
// two). Every label, button and box shows its text whole: its ink stays off the unit's edges.
TEST_F(WindowGuiTest, CharactersStandAtTheirStatedHeight) {
    constexpr int kGuiFontHeight = 12;  // the window's layout was made for a GUI font this high
    const auto stated = [&](const FontSetting& font) {
        return font.is_default_gui_font() ? kGuiFontHeight : font.pixel_height;
    };
    struct Case {
        std::string_view unit;
        int height;
        int inset;  // a box's or button's frame and padding, left out of the picture
    };
    std::vector<Case> cases;
    const WindowDefinition& definition = window.program().frame.definitions->start_window;
    for (const LabelRow& label : definition.labels) {
        if (!label.picture) {
            cases.push_back({label.name, stated(label.font), 0});
        }
    }
    for (const UnitRow& row : definition.units) {
        if (row.kind == UnitKind::Button) {
            cases.push_back({row.name, kGuiFontHeight, 6});
        }
    }
    for (const EditRow& edit : definition.edits) {
        if (!edit.multi_line) {
            frame.set_text(edit.name, "号码");
            cases.push_back({edit.name, stated(edit.font), 6});
        }
    }
    frame.focus_unit("超文本浏览框1");  // no focus ring or caret in the pictures
    ASSERT_TRUE(focus_reaches("超文本浏览框1"));

    for (const Case& row : cases) {
        const std::string name(row.unit);
        SCOPED_TRACE(name);
        wxWindow* unit = frame.unit(row.unit);
        ASSERT_NE(unit, nullptr);
        const wxRect rect = unit->GetScreenRect().Deflate(row.inset);
        // Drawn once two pictures in a row show the same ink.
        wxRect ink;
        std::unique_ptr<ScreenShot> shot;
        ASSERT_TRUE(wait_for([&] {
            shot = std::make_unique<ScreenShot>(rect);
            const wxRect before = ink;
            ink = shot->ok() ? ink_box(*shot) : wxRect();
            return !ink.IsEmpty() && ink == before;
        })) << "no text to be seen";
        if (const char* dir = std::getenv("QUAVIK_TEST_PICTURES")) {
            shot->save(std::string(dir) + "/" + name + ".png");
        }
        std::printf("ink of %s: %d x %d\n", name.c_str(), ink.width, ink.height);
        EXPECT_NEAR(ink.height, row.height, 2)
            << "ink " << ink.width << " x " << ink.height << " at " << ink.x << "," << ink.y;
        EXPECT_TRUE(ink.y > 0 && ink.GetBottom() < rect.height - 1)
            << "the text reaches the top or bottom edge: ink " << ink.width << " x " << ink.height
            << " at " << ink.x << "," << ink.y << " in " << rect.width << " x " << rect.height;
        if (row.inset > 0) {
            EXPECT_TRUE(ink.x > 0 && ink.GetRight() < rect.width - 1)
                << "the text reaches the side: ink " << ink.width << " x " << ink.height << " at "
                << ink.x << "," << ink.y << " in " << rect.width << " x " << rect.height;
        } else {
            // A label's caption starts at its left edge and may fill it exactly (靓号类型, four
            // ideographs in 48 pixels): its width is the caption's own.
            wxClientDC dc(unit);
            dc.SetFont(unit->GetFont());
            const wxSize extent = dc.GetTextExtent(unit->GetLabel());
            EXPECT_LE(extent.x, rect.width) << "the caption is wider than its label";
        }
    }
}

TEST_F(WindowGuiTest, ButtonsAreOrdinaryPushButtonsWithoutADefault) {
    for (std::string_view name : {"按钮1", "按钮2", "按钮3", "按钮4", "按钮5"}) {
        SCOPED_TRACE(std::string(name));
        auto* button = dynamic_cast<wxButton*>(frame.unit(name));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(frame.GetDefaultItem(), button);
    }
    EXPECT_EQ(frame.read_text("按钮1"), "开始选号");
    EXPECT_EQ(frame.read_text("按钮2"), "检测更新");
    EXPECT_EQ(frame.read_text("标签7"), "靓号类型要大写哦~");
}

}  // namespace
}  // namespace quavik::testing
