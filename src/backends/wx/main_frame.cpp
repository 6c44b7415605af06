#include "backends/wx/main_frame.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "backends/wx/accessibility.h"
#include "backends/wx/timing_trace.h"
#include "backends/wx/units.h"

namespace quavik::wx {

namespace {

// The window's frame: title bar with system menu, minimize and close; fixed size; no maximize.
constexpr long kFrameStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;

wxRect primary_screen() {
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        if (display.IsPrimary()) {
            return display.GetGeometry();
        }
    }
    return wxDisplay(0u).GetGeometry();
}

wxRect to_wx_rect(const Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

long edit_style(const EditRow& edit) {
    long style = wxBORDER_SUNKEN;
    style |= edit.alignment == Alignment::Centre ? wxTE_CENTRE : wxTE_LEFT;
    if (edit.multi_line) {
        style |= wxTE_MULTILINE | wxTE_WORDWRAP;
    }
    if (edit.read_only) {
        style |= wxTE_READONLY;
    }
    return style;
}

// A multi-line box's vertical scroll bar stands beside the text at all times, as a classic
// scroll bar does; GTK's overlay scroll bars would hide it until the pointer moves.
void show_vertical_scroll_bar(wxTextCtrl& box) {
    GtkWidget* widget = static_cast<GtkWidget*>(box.GetHandle());
    if (!GTK_IS_SCROLLED_WINDOW(widget)) {
        return;
    }
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
    GtkPolicyType horizontal = GTK_POLICY_NEVER;
    gtk_scrolled_window_get_policy(scrolled, &horizontal, nullptr);
    gtk_scrolled_window_set_policy(scrolled, horizontal, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_overlay_scrolling(scrolled, FALSE);
}

// The selection is hidden while the box does not have the focus (the window's not being active
// included) and shown again when the focus comes back; the selection itself is kept. Where the
// toolkit draws it, it paints the box's own background and the text in the box's own colour
// (the text is drawn a second time there: a transparent selection would darken it). The rule
// goes on the widget that draws the text, the entry or the text view in a multi-line box's
// scrolled window, above the toolkit's own rules for the box's colours.
void hide_selection_without_focus(wxTextCtrl& box) {
    GtkWidget* widget = static_cast<GtkWidget*>(box.GetHandle());
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        widget = gtk_bin_get_child(GTK_BIN(widget));
    }
    if (widget == nullptr) {
        return;
    }
    const wxString rule =
        "entry:not(:focus) selection, textview:not(:focus) text selection { background-color: " +
        box.GetBackgroundColour().GetAsString(wxC2S_CSS_SYNTAX) +
        "; color: " + box.GetForegroundColour().GetAsString(wxC2S_CSS_SYNTAX) + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, rule.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_unref(provider);
}

// The title bar the toolkit draws itself, inside the window (client-side decorations: on Wayland,
// where no window manager draws a frame), or nullptr when the window manager draws it. It is the
// window's internal child beside its content. Known once the window is realized.
GtkWidget* client_side_title_bar(GtkWidget* window) {
    struct Search {
        GtkWidget* content;
        GtkWidget* title_bar;
    } search{gtk_bin_get_child(GTK_BIN(window)), nullptr};
    gtk_container_forall(
        GTK_CONTAINER(window),
        +[](GtkWidget* child, gpointer data) {
            auto* self = static_cast<Search*>(data);
            if (child != self->content && gtk_widget_get_visible(child)) {
                self->title_bar = child;
            }
        },
        &search);
    return search.title_bar;
}

// Runs `task` once the toolkit has painted its next frame of `window` (on its first idle
// afterwards), so work that holds up the main thread never delays what the user just did from
// reaching the screen.
void after_next_paint(wxWindow* window, std::function<void()> task) {
    GdkFrameClock* clock =
        window->GetHandle() != nullptr ? gtk_widget_get_frame_clock(window->GetHandle()) : nullptr;
    if (clock == nullptr) {
        window->CallAfter(std::move(task));
        return;
    }
    struct Pending {
        wxWeakRef<wxWindow> window;
        std::function<void()> task;
        gulong handler = 0;
    };
    auto* pending = new Pending{window, std::move(task)};
    pending->handler = g_signal_connect_data(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* painted, gpointer data) {
            auto* self = static_cast<Pending*>(data);
            wxWindow* target = self->window;
            std::function<void()> task = std::move(self->task);
            g_signal_handler_disconnect(painted, self->handler);  // frees `self`
            if (target != nullptr) {
                target->CallAfter(std::move(task));
            }
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
        GConnectFlags{});
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

}  // namespace

MainFrame::MainFrame(const WindowDefinition& definition, EventSink& events, const RgbaImage* badge)
    : definition_(definition), events_(events), badge_(badge) {
    const wxRect screen = primary_screen();
    const Point origin = centred_origin(screen.width, screen.height, definition.outer_width,
                                        definition.outer_height);
    const wxPoint position(screen.x + origin.x, screen.y + origin.y);
    // A coordinate of -1 (wxDefaultCoord) would leave the place to the toolkit: such a window
    // is created elsewhere and then moved to its place explicitly.
    const bool default_coordinate = position.x == wxDefaultCoord || position.y == wxDefaultCoord;
    Create(nullptr, wxID_ANY, to_wx(definition.title),
           default_coordinate ? wxPoint(0, 0) : position,
           wxSize(definition.outer_width, definition.outer_height), kFrameStyle);
    if (default_coordinate) {
        Move(position, wxSIZE_ALLOW_MINUS_ONE);
    }
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    Bind(wxEVT_SIZE, &MainFrame::on_size, this);
    focus_order_ = focus_order(definition);
    warm_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { create_engine_now(); });
}

wxWindow* MainFrame::create_unit(const UnitRow& row) {
    const wxRect rect = to_wx_rect(row.rect);
    const wxString text = to_wx(definition_.initial_text(row));
    switch (row.kind) {
        case UnitKind::Label: {
            const LabelRow* style = definition_.find_label(row.name);
            if (style == nullptr) {
                return nullptr;
            }
            auto* label = new PaintedLabel(*style, badge_);
            label->Hide();
            if (!label->Create(this, rect, text)) {
                delete label;
                return nullptr;
            }
            return label;
        }
        case UnitKind::Button: {
            auto* button = new wxButton();
            button->Hide();
            if (!button->Create(this, wxID_ANY, wxControl::EscapeMnemonics(text),
                                rect.GetPosition(), rect.GetSize())) {
                delete button;
                return nullptr;
            }
            set_widget_font(*button, kDefaultGuiFont);
            const std::string_view name = row.name;
            button->Bind(wxEVT_BUTTON, [this, name](wxCommandEvent&) {
                events_.deliver(name, UiEvent::Clicked);
            });
            return button;
        }
        case UnitKind::EditBox: {
            const EditRow* edit = definition_.find_edit(row.name);
            if (edit == nullptr) {
                return nullptr;
            }
            auto* box = new wxTextCtrl();
            box->Hide();
            if (!box->Create(this, wxID_ANY, wxString(), rect.GetPosition(), rect.GetSize(),
                             edit_style(*edit))) {
                delete box;
                return nullptr;
            }
            if (edit->multi_line) {
                show_vertical_scroll_bar(*box);
            }
            set_widget_font(*box, edit->font);
            box->SetForegroundColour(*wxBLACK);
            box->SetBackgroundColour(*wxWHITE);
            hide_selection_without_focus(*box);
            box->ChangeValue(text);
            if (edit->upper_case) {
                // Typed Latin letters become capitals; the content set here stays as it is.
                box->Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
                    const int key = event.GetUnicodeKey();
                    if (key >= 'a' && key <= 'z' && !event.HasAnyModifiers()) {
                        auto* target = static_cast<wxTextCtrl*>(event.GetEventObject());
                        if (target->IsEditable()) {
                            target->WriteText(wxString(wxUniChar(key - 'a' + 'A')));
                            return;
                        }
                    }
                    event.Skip();
                });
            }
            box->SetInsertionPoint(0);
            box->ShowPosition(0);
            if (row.warms_html_view) {
                box->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
                    event.Skip();
                    on_warming_key();
                });
                box->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
                    event.Skip();
                    if (!giving_initial_focus_) {
                        warm_html_view_soon();
                    }
                });
            }
            return box;
        }
        case UnitKind::HtmlView: {
            auto* view = new HtmlViewUnit();
            view->Hide();
            if (!view->Create(this, rect)) {
                delete view;
                return nullptr;
            }
            return view;
        }
    }
    return nullptr;
}

bool MainFrame::build_units() {
    // Built in reverse definition order, each hidden.
    units_.assign(definition_.units.size(), {std::string_view(), nullptr});
    for (std::size_t i = definition_.units.size(); i-- > 0;) {
        const UnitRow& row = definition_.units[i];
        wxWindow* window = create_unit(row);
        if (window == nullptr) {
            return false;
        }
        window->SetName(to_wx(row.name));
        units_[i] = {row.name, window};
    }
    // Stacking and sibling order follow the definition order: the first unit on top.
    for (std::size_t i = units_.size(); i-- > 0;) {
        units_[i].second->Raise();
    }
    for (std::size_t i = 1; i < focus_order_.size(); ++i) {
        unit(focus_order_[i])->MoveAfterInTabOrder(unit(focus_order_[i - 1]));
    }
    describe_units();
    // Shown in creation order; showing a child activates nothing.
    for (std::size_t i = units_.size(); i-- > 0;) {
        units_[i].second->Show();
    }
    return true;
}

void MainFrame::describe_units() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        const AccessibleUnit info = definition_.accessible_unit(definition_.units[i]);
        describe_unit(units_[i].second, units_[i].first, info,
                      info.labelled_by.empty() ? nullptr : unit(info.labelled_by));
    }
}

wxWindow* MainFrame::unit(std::string_view name) const {
    for (const auto& [unit_name, window] : units_) {
        if (unit_name == name) {
            return window;
        }
    }
    return nullptr;
}

std::string_view MainFrame::unit_name(const wxWindow* window) const {
    // The unit is the frame's direct child that holds `window`.
    while (window != nullptr && window->GetParent() != this) {
        window = window->GetParent();
    }
    for (const auto& [name, unit_window] : units_) {
        if (unit_window == window) {
            return name;
        }
    }
    return {};
}

std::string_view MainFrame::focused_unit() const {
    return unit_name(FindFocus());
}

void MainFrame::focus_unit(std::string_view name) {
    wxWindow* target = unit(name);
    if (auto* view = dynamic_cast<HtmlViewUnit*>(target)) {
        target = view->focus_target();
    }
    if (target != nullptr) {
        target->SetFocus();
    }
}

bool MainFrame::focus_in_page() const {
    const auto* view = dynamic_cast<const HtmlViewUnit*>(unit(focused_unit()));
    return view != nullptr && view->has_page();
}

void MainFrame::move_focus(bool backwards) {
    const std::string_view next = next_in_focus_order(focus_order_, focused_unit(), backwards);
    if (!next.empty()) {
        focus_unit(next);
    }
}

void MainFrame::on_char_hook(wxKeyEvent& event) {
    // The window sees its units' keys first. It acts only without Ctrl, Alt and Shift, Shift+Tab
    // excepted; inside a page the browser keeps Tab and Enter for the page.
    const int modifiers = event.GetModifiers();
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            if (modifiers == wxMOD_NONE) {
                Close();
                return;
            }
            break;
        case WXK_TAB:
            if ((modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) && !focus_in_page()) {
                move_focus(modifiers == wxMOD_SHIFT);
                return;
            }
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // No default button and no focus move by Enter: Enter starts nothing.
            if (modifiers == wxMOD_NONE && !focus_in_page()) {
                return;
            }
            break;
        default:
            break;
    }
    event.Skip();
}

void MainFrame::on_size(wxSizeEvent& event) {
    event.Skip();
    if (closed_) {
        return;  // on its way out: the program's definitions may be gone before the frame
    }
    // The toolkit keeps the client size when the window manager reports other frame extents,
    // and some report an estimate first (a frame with a resize handle, say) and the real
    // extents after the window is shown. The outer size is the definition's whatever the
    // order: set it again. Once per size met, so a window manager that insists on its own
    // size gets no endless tug of war.
    const wxSize outer(definition_.outer_width, definition_.outer_height);
    const wxSize size = event.GetSize();
    if (client_side_frame_ || size == outer || size == refitted_from_ || IsIconized()) {
        return;
    }
    refitted_from_ = size;
    CallAfter([this, outer] {
        if (!closed_ && !IsIconized() && GetSize() != outer) {
            SetSize(outer);
        }
    });
}

void MainFrame::on_close(wxCloseEvent&) {
    // No handler can refuse a close request: the window goes.
    if (closed_) {
        return;
    }
    closed_ = true;
    Hide();
    Destroy();
    events_.window_destroyed();
}

void MainFrame::warm_html_view_soon() {
    // Two steps, neither of which may hold up what the user types: the engine's libraries load
    // on a worker thread, from the first frame after the intent; then the engine is created on
    // the main thread, which takes it a frame or more, right after a keystroke is on the screen
    // (the longest quiet spell while someone types) or once the user has paused.
    if (warm_requested_) {
        return;
    }
    warm_requested_ = true;
    events_.search_intended();
    auto* view = html_view();
    if (view == nullptr) {
        return;
    }
    after_next_paint(this, [this, view] {
        view->load_engine_in_background([this] {
            create_engine_pending_ = true;
            warm_timer_.StartOnce(kTypingPause);
        });
    });
}

void MainFrame::create_engine_now() {
    if (!create_engine_pending_) {
        return;
    }
    create_engine_pending_ = false;
    warm_timer_.Stop();
    if (auto* view = html_view()) {
        trace_moment("engine warming");
        view->warm();
        trace_moment("engine warmed");
    }
}

void MainFrame::on_warming_key() {
    if (tracing_timing()) {
        after_next_paint(this, [] { trace_moment("key shown"); });
    }
    if (create_engine_pending_) {
        after_next_paint(this, [this] { create_engine_now(); });
    }
    warm_html_view_soon();
}

HtmlViewUnit* MainFrame::html_view() const {
    for (const auto& [name, window] : units_) {
        if (auto* view = dynamic_cast<HtmlViewUnit*>(window)) {
            return view;
        }
    }
    return nullptr;
}

namespace {

// The complete window's first paint, for the start-up benchmark: the picture label's first
// paint, once the toolkit has nothing left to do.
void trace_first_paint(wxWindow* picture_label) {
    if (!tracing_timing() || picture_label == nullptr) {
        return;
    }
    enum class Stage { Waiting, Painted, Reported };
    auto stage = std::make_shared<Stage>(Stage::Waiting);
    picture_label->Bind(wxEVT_PAINT, [stage](wxPaintEvent& event) {
        event.Skip();
        if (*stage == Stage::Waiting) {
            *stage = Stage::Painted;
        }
    });
    picture_label->Bind(wxEVT_IDLE, [stage](wxIdleEvent& event) {
        event.Skip();
        if (*stage != Stage::Painted) {
            return;
        }
        *stage = Stage::Reported;
        trace_moment("first paint");
    });
}

}  // namespace

bool MainFrame::fit_client_side_frame() {
    GtkWidget* window = GetHandle();
    gtk_widget_realize(window);
    GtkWidget* title_bar = client_side_title_bar(window);
    if (title_bar == nullptr) {
        return false;
    }
    // The toolkit's title bars as tight as their titles and buttons allow (about a window
    // manager's on X11), so that the outer height leaves the content room for every unit. For
    // the whole screen: the title bar's buttons come and go with the window's state.
    GtkCssProvider* compact = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        compact,
        ".titlebar.default-decoration { min-height: 0; padding-top: 0; padding-bottom: 0; }"
        " .titlebar.default-decoration button.titlebutton { min-height: 0; min-width: 0;"
        " padding: 0; margin: 0; }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(compact),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_unref(compact);
    int title_height = 0;
    gtk_widget_get_preferred_height(title_bar, nullptr, &title_height);
    fit_below_title_bar(title_height);
    // The title bar's final height is known once it is laid out with all its buttons.
    g_signal_connect(title_bar, "size-allocate",
                     G_CALLBACK(+[](GtkWidget*, GdkRectangle* allocation, gpointer frame) {
                         auto* self = static_cast<MainFrame*>(frame);
                         const int height = allocation->height;
                         if (height != self->fitted_title_height_) {
                             self->CallAfter([self, height] { self->fit_below_title_bar(height); });
                         }
                     }),
                     this);
    return true;
}

void MainFrame::fit_below_title_bar(int title_height) {
    // What shows is the title bar over the content, as wide as the content: the outer size is
    // that (the shadow around it is the toolkit's, outside). Where the title bar is too tall
    // for every unit to fit below it, the units win.
    if (closed_ || title_height == fitted_title_height_) {
        return;
    }
    fitted_title_height_ = title_height;
    int units_bottom = 0;
    for (const UnitRow& row : definition_.units) {
        units_bottom = std::max(units_bottom, row.rect.top + row.rect.height);
    }
    SetClientSize(definition_.outer_width,
                  std::max(definition_.outer_height - title_height, units_bottom));
}

void MainFrame::show_and_activate() {
    // A window whose title bar the toolkit draws is sized to it here; the compositor places it.
    client_side_frame_ = fit_client_side_frame();
    // The picture is the last thing a label paints: the first complete paint includes it.
    for (const LabelRow& row : definition_.labels) {
        if (row.picture) {
            trace_first_paint(unit(row.name));
        }
    }
    Show();
    Raise();
    if (!focus_order_.empty()) {
        // The window's own choice of focus shows no intent of the user's.
        giving_initial_focus_ = true;
        focus_unit(focus_order_.front());
        giving_initial_focus_ = false;
    }
}

std::string MainFrame::read_text(std::string_view name) const {
    wxWindow* window = unit(name);
    if (auto* box = dynamic_cast<wxTextCtrl*>(window)) {
        return from_wx(box->GetValue());
    }
    if (auto* button = dynamic_cast<wxButton*>(window)) {
        return from_wx(button->GetLabelText());
    }
    return window != nullptr ? from_wx(window->GetLabel()) : std::string();
}

void MainFrame::set_text(std::string_view name, std::string_view text) {
    wxWindow* window = unit(name);
    if (auto* box = dynamic_cast<wxTextCtrl*>(window)) {
        box->ChangeValue(to_wx(text));
    } else if (auto* button = dynamic_cast<wxButton*>(window)) {
        button->SetLabel(wxControl::EscapeMnemonics(to_wx(text)));
    } else if (window != nullptr) {
        window->SetLabel(to_wx(text));
    }
}

void MainFrame::set_address(std::string_view name, std::string_view url) {
    if (auto* view = dynamic_cast<HtmlViewUnit*>(unit(name))) {
        view->navigate(to_wx(url));
    }
}

std::string WxWindow::read_text(std::string_view unit) {
    return exists() ? frame_->read_text(unit) : std::string();
}

void WxWindow::set_text(std::string_view unit, std::string_view text) {
    if (exists()) {
        frame_->set_text(unit, text);
    }
}

bool WxWindow::set_address(std::string_view unit, std::string_view url) {
    // The web view shows its own error page when its engine cannot load a page.
    if (exists()) {
        frame_->set_address(unit, url);
    }
    return true;
}

void WxWindow::show_and_activate() {
    if (exists()) {
        frame_->show_and_activate();
    }
}

void WxWindow::close() {
    if (exists()) {
        frame_->Close();
    }
}

}  // namespace quavik::wx
