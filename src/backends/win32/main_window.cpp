/*
 * Builds and runs the program's main window from a WindowDefinition: one fixed-size top-level
 * window whose child units (labels, buttons, edit boxes, HTML views) build creates, stacks,
 * describes for accessibility and shows. procedure ties each window message to its MainWindow
 * through GWLP_USERDATA, set at WM_NCCREATE and cleared at WM_NCDESTROY, and handle turns button
 * clicks into events, keeps the focus on units and rescales everything when the resolution
 * changes. pre_translate_key takes Escape, Tab and Enter for the window and passes other keys to a
 * browser whose page holds the focus. Units are found by name in units_, which parallels
 * definition_.units index by index.
 */
#include "main_window.h"

#include <algorithm>

#include "accessibility.h"
#include "html_view.h"
#include "units.h"

#ifndef WM_DPICHANGED
// The message's number, for headers that do not define it.
#define WM_DPICHANGED 0x02E0
#endif

namespace quavik::win32 {

namespace {

// The window's frame: title bar with system menu, minimize and close; fixed size; no maximize.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// BS_MULTILINE lets long captions wrap; no style marks a default button.
constexpr DWORD kButtonStyle =
    WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER;
// The program's icon in assets/quavik.rc.
constexpr WORD kIconResource = 1;

DWORD edit_style(const EditRow& edit) {
    // The selection is hidden while the box does not have the focus (no ES_NOHIDESEL).
    DWORD style = WS_CHILD | WS_TABSTOP;
    style |= edit.alignment == Alignment::Centre ? ES_CENTER : ES_LEFT;
    if (edit.multi_line) {
        // Word-wrapped at the box's width: no horizontal scrolling.
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    } else {
        style |= ES_AUTOHSCROLL;
    }
    if (edit.read_only) {
        style |= ES_READONLY;
    }
    if (edit.upper_case) {
        style |= ES_UPPERCASE;
    }
    return style;
}

// A button's caption as the control wants it: "&" would mark a mnemonic.
std::string escape_mnemonics(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

// The inverse of escape_mnemonics: an "&" is dropped and the character after it kept, so "A&&B"
// becomes "A&B"; a lone "&" at the very end stays.
std::string unescape_mnemonics(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

// Room for the terminator GetWindowTextA writes; the string is then cut to the count it returns,
// which can be shorter than the length asked first.
std::string window_text(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
    return text;
}

bool key_down(int key) {
    // The high bit of GetKeyState: the key was down when the message being handled was posted, not
    // necessarily now.
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

// The window procedure needs the MainWindow passed as CreateWindowExA's last argument, as build
// does.
bool register_main_window_class(HINSTANCE instance) {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &MainWindow::procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // COLOR_BTNFACE + 1 names a system colour as the class's background brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kMainWindowClass;
    // The program's icon serves as both the large and the small title-bar icon.
    window_class.hIcon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    window_class.hIconSm = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    return RegisterClassExA(&window_class) != 0;
}

MainWindow::MainWindow(const WindowDefinition& definition, EventSink& events,
                       const RgbaImage* badge)
    : definition_(definition), events_(events), badge_(badge) {
    // Computed once; Tab, activation and show_and_activate all walk this list.
    focus_order_ = focus_order(definition);
}

// Destroying the window sends WM_DESTROY and WM_NCDESTROY through handle while the object is still
// whole; the units' fonts are released only after their windows are gone.
MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    for (const Unit& unit : units_) {
        release_font(unit.font);
    }
}

bool MainWindow::build(HINSTANCE instance) {
    // Centred by the outer size on the full primary screen (not the work area), at the
    // primary screen's resolution; the window then tells the resolution it really has.
    const auto centre = [this](int dpi) {
        const int width = scale_to_dpi(definition_.outer_width, dpi);
        const int height = scale_to_dpi(definition_.outer_height, dpi);
        const Point origin = centred_origin(GetSystemMetrics(SM_CXSCREEN),
                                            GetSystemMetrics(SM_CYSCREEN), width, height);
        return Rect{origin.x, origin.y, width, height};
    };
    dpi_ = system_dpi();
    const Rect place = centre(dpi_);
    const std::string title(definition_.title);
    // Passing this makes WM_NCCREATE set window_ before CreateWindowExA returns, which the
    // resolution check below and create_unit rely on.
    if (CreateWindowExA(0, kMainWindowClass, title.c_str(), kWindowStyle, place.left, place.top,
                        place.width, place.height, nullptr, nullptr, instance, this) == nullptr) {
        return false;
    }
    // When the window lands at a resolution other than the system's, its size and place are
    // computed again for the one it has.
    if (const int dpi = window_dpi(window_); dpi != dpi_) {
        dpi_ = dpi;
        const Rect again = centre(dpi_);
        SetWindowPos(window_, nullptr, again.left, again.top, again.width, again.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The units, each hidden, in reverse definition order.
    units_.assign(definition_.units.size(), Unit{{}, UnitKind::Label, nullptr, nullptr});
    // Last to first, each with control id i + 1, so the first unit gets id 1.
    for (std::size_t i = definition_.units.size(); i-- > 0;) {
        const UnitRow& row = definition_.units[i];
        HFONT font = nullptr;
        HWND unit = create_unit(row, static_cast<int>(i) + 1, font);
        units_[i] = Unit{row.name, row.kind, unit, font, row.warms_html_view};
        if (unit == nullptr) {
            return false;
        }
    }
    // Stacking follows the definition order: the first unit on top, each further one directly
    // below the one before it.
    HWND above = HWND_TOP;
    for (const Unit& unit : units_) {
        SetWindowPos(unit.window, above, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        above = unit.window;
    }
    if (!describe_units()) {
        return false;
    }
    // Shown in creation order, none of them activated.
    for (std::size_t i = units_.size(); i-- > 0;) {
        ShowWindow(units_[i].window, SW_SHOWNA);
    }
    return true;
}

// The font a unit is made with at a resolution, used again by apply_dpi; nullptr for HTML views
// and for a label or edit box whose style row is missing, which then keeps its current font.
const FontSetting* MainWindow::font_setting(const UnitRow& row) const {
    switch (row.kind) {
        case UnitKind::Label: {
            const LabelRow* style = definition_.find_label(row.name);
            return style != nullptr ? &style->font : nullptr;
        }
        case UnitKind::Button:
            return &kDefaultGuiFont;
        case UnitKind::EditBox: {
            const EditRow* edit = definition_.find_edit(row.name);
            return edit != nullptr ? &edit->font : nullptr;
        }
        case UnitKind::HtmlView:
            return nullptr;
    }
    return nullptr;
}

HWND MainWindow::create_unit(const UnitRow& row, int id, HFONT& font) {
    const std::string text(definition_.initial_text(row));
    // For a child window the HMENU argument carries the control id.
    HMENU child_id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window_, GWLP_HINSTANCE));
    const Rect r = scale_to_dpi(row.rect, dpi_);
    switch (row.kind) {
        case UnitKind::Label: {
            const LabelRow* style = definition_.find_label(row.name);
            if (style == nullptr) {
                return nullptr;
            }
            font = make_font(style->font, dpi_);
            return create_label(window_, id, r, *style, badge_, font, text);
        }
        case UnitKind::Button: {
            HWND button =
                CreateWindowExA(0, "BUTTON", escape_mnemonics(text).c_str(), kButtonStyle, r.left,
                                r.top, r.width, r.height, window_, child_id, instance, nullptr);
            if (button != nullptr) {
                font = make_font(kDefaultGuiFont, dpi_);
                SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            }
            return button;
        }
        case UnitKind::EditBox: {
            const EditRow* edit = definition_.find_edit(row.name);
            if (edit == nullptr) {
                return nullptr;
            }
            HWND box =
                CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", edit_style(*edit), r.left, r.top,
                                r.width, r.height, window_, child_id, instance, nullptr);
            if (box == nullptr) {
                return nullptr;
            }
            font = make_font(edit->font, dpi_);
            SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            SendMessageA(box, EM_SETLIMITTEXT, 0, 0);  // no maximum length
            SetWindowTextA(box, text.c_str());
            // The caret at the start, with the top of the text in view.
            SendMessageA(box, EM_SETSEL, 0, 0);
            SendMessageA(box, EM_SCROLLCARET, 0, 0);
            return box;
        }
        case UnitKind::HtmlView:
            // No font is made: font stays nullptr for an HTML view.
            return create_html_view(window_, id, r);
    }
    return nullptr;
}

// Relies on units_[i] matching definition_.units[i]. The new font is set before the old one is
// released, so no control is left with a released font, and TRUE redraws the control.
void MainWindow::apply_dpi(int dpi) {
    dpi_ = dpi;
    for (std::size_t i = 0; i < units_.size(); ++i) {
        Unit& unit = units_[i];
        const UnitRow& row = definition_.units[i];
        const Rect r = scale_to_dpi(row.rect, dpi_);
        SetWindowPos(unit.window, nullptr, r.left, r.top, r.width, r.height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        if (const FontSetting* setting = font_setting(row)) {
            HFONT font = make_font(*setting, dpi_);
            SendMessageA(unit.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            release_font(unit.font);
            unit.font = font;
        }
    }
    // Erases the window's own background too, since units moved and may have uncovered parts of
    // it.
    InvalidateRect(window_, nullptr, TRUE);
}

// Stops at the first unit that cannot be described, which makes build fail.
bool MainWindow::describe_units() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        if (!describe_unit(units_[i].window, definition_.accessible_unit(definition_.units[i]))) {
            return false;
        }
    }
    return true;
}

HWND MainWindow::unit(std::string_view name) const {
    for (const Unit& unit : units_) {
        if (unit.name == name) {
            return unit.window;
        }
    }
    return nullptr;
}

std::string_view MainWindow::unit_name(HWND window) const {
    // The unit is the window's direct child that holds `window`.
    while (window != nullptr && GetParent(window) != window_) {
        window = GetParent(window);
    }
    for (const Unit& unit : units_) {
        if (window != nullptr && unit.window == window) {
            return unit.name;
        }
    }
    return {};
}

void MainWindow::focus_unit(std::string_view name) {
    if (HWND target = unit(name)) {
        SetFocus(target);  // the HTML view hands the focus on to its page, when it shows one
    }
}

// With the focus on no unit the empty name goes to next_in_focus_order; an empty answer leaves the
// focus where it is.
void MainWindow::move_focus(bool backwards) {
    const std::string_view next =
        next_in_focus_order(focus_order_, unit_name(GetFocus()), backwards);
    if (!next.empty()) {
        focus_unit(next);
    }
}

// HTML views whose browser is not there are skipped.
bool MainWindow::focus_in_page() const {
    HWND focus = GetFocus();
    for (const Unit& unit : units_) {
        if (unit.kind == UnitKind::HtmlView) {
            const BrowserHost* browser = html_view_browser(unit.window);
            if (browser != nullptr && browser->contains(focus)) {
                return true;
            }
        }
    }
    return false;
}

bool MainWindow::pre_translate_key(MSG& message) {
    // Only key presses for this window or any window inside it; all others go on unchanged.
    if (!exists() || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    // Only without Ctrl, Shift and Alt; Shift+Tab excepted.
    const bool control = key_down(VK_CONTROL);
    const bool shift = key_down(VK_SHIFT);
    // A WM_SYSKEYDOWN counts as Alt held even when GetKeyState says otherwise.
    const bool alt = key_down(VK_MENU) || message.message == WM_SYSKEYDOWN;
    switch (message.wParam) {
        case VK_ESCAPE:
            if (!control && !shift && !alt) {
                SendMessageA(window_, WM_CLOSE, 0, 0);
                return true;
            }
            break;
        case VK_TAB:
            // Tab inside a page is left to the browser below; Shift turns the move backwards.
            if (!control && !alt && !focus_in_page()) {
                move_focus(shift);
                return true;
            }
            break;
        case VK_RETURN:
            // No default button and no focus move by Enter: Enter starts nothing.
            if (!control && !shift && !alt && !focus_in_page()) {
                return true;
            }
            break;
        default:
            break;
    }
    // Inside a page the browser has the key next.
    if (focus_in_page()) {
        for (const Unit& unit : units_) {
            BrowserHost* browser =
                unit.kind == UnitKind::HtmlView ? html_view_browser(unit.window) : nullptr;
            if (browser != nullptr && browser->contains(GetFocus())) {
                // The first browser holding the focus decides, and its answer is this method's.
                return browser->translate_key(message);
            }
        }
    }
    return false;
}

std::string MainWindow::read_text(std::string_view name) {
    // Empty for an unknown name or once the window is gone.
    HWND window = exists() ? unit(name) : nullptr;
    if (window == nullptr) {
        return {};
    }
    // unit(name) found this name in units_, so found points at that unit.
    const auto found = std::find_if(units_.begin(), units_.end(),
                                    [name](const Unit& unit) { return unit.name == name; });
    const std::string text = window_text(window);
    // Button captions are stored escaped: a caption "A&&B" reads back as "A&B".
    return found->kind == UnitKind::Button ? unescape_mnemonics(text) : text;
}

void MainWindow::set_text(std::string_view name, std::string_view text) {
    HWND window = exists() ? unit(name) : nullptr;
    if (window == nullptr) {
        return;
    }
    const auto found = std::find_if(units_.begin(), units_.end(),
                                    [name](const Unit& unit) { return unit.name == name; });
    const std::string value =
        found->kind == UnitKind::Button ? escape_mnemonics(text) : std::string(text);
    SetWindowTextA(window, value.c_str());
}

// True when there is nothing to navigate (window gone, no such unit, not an HTML view); otherwise
// html_view_navigate's result. A null window stops the test before found is used.
bool MainWindow::set_address(std::string_view name, std::string_view url) {
    HWND window = exists() ? unit(name) : nullptr;
    const auto found = std::find_if(units_.begin(), units_.end(),
                                    [name](const Unit& unit) { return unit.name == name; });
    if (window != nullptr && found->kind == UnitKind::HtmlView) {
        return html_view_navigate(window, url);
    }
    return true;
}

void MainWindow::show_and_activate() {
    if (!exists()) {
        return;
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    if (!focus_order_.empty()) {
        // The window's own choice of focus shows no intent of the user's.
        giving_initial_focus_ = true;
        focus_unit(focus_order_.front());
        giving_initial_focus_ = false;
    }
}

// Reported at most once per window: search_intended_ stays true after the first report.
void MainWindow::note_search_intent(HWND source) {
    // Text set while the window is built, and the focus it gives itself, are not the user's.
    if (search_intended_ || giving_initial_focus_ || !IsWindowVisible(window_)) {
        return;
    }
    for (const Unit& unit : units_) {
        // Only units whose definition row sets warms_html_view count.
        if (unit.window == source && unit.warms) {
            search_intended_ = true;
            events_.search_intended();
            return;
        }
    }
}

void MainWindow::close() {
    if (exists()) {
        SendMessageA(window_, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE carries the create parameters; messages before it find no pointer and go to
    // DefWindowProcA.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(
            reinterpret_cast<const CREATESTRUCTA*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcA(window, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            // Clicks from buttons become Clicked events by unit name; other commands fall through
            // to the checks below.
            if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
                HWND source = reinterpret_cast<HWND>(lparam);
                for (const Unit& unit : units_) {
                    if (unit.window == source && unit.kind == UnitKind::Button) {
                        events_.deliver(unit.name, UiEvent::Clicked);
                        return 0;
                    }
                }
            }
            // Focus and text changes in edit boxes may mark the user's intent to search.
            if ((HIWORD(wparam) == EN_SETFOCUS || HIWORD(wparam) == EN_CHANGE) && lparam != 0) {
                note_search_intent(reinterpret_cast<HWND>(lparam));
            }
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            // Every edit box shows black text on white, the read-only one included (which the
            // system would draw on the button face).
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            // The stock brush needs no release.
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        case WM_ACTIVATE:
            if (LOWORD(wparam) == WA_INACTIVE) {
                // Remembered, and given back when the window is activated again.
                const std::string_view focused = unit_name(GetFocus());
                if (!focused.empty()) {
                    remembered_focus_ = focused;
                }
                return 0;
            }
            // A nonzero high word means the window is minimized; the focus is then left alone.
            if (HIWORD(wparam) == 0) {
                // The remembered unit first, else the first in focus order; an empty name finds no
                // unit and changes nothing.
                focus_unit(!remembered_focus_.empty() ? remembered_focus_
                           : focus_order_.empty()     ? std::string_view()
                                                      : focus_order_.front());
            }
            return 0;
        case WM_SETFOCUS:
            // The window itself never keeps the focus: a unit gets it.
            focus_unit(!remembered_focus_.empty() ? remembered_focus_
                       : focus_order_.empty()     ? std::string_view()
                                                  : focus_order_.front());
            return 0;
        case WM_DPICHANGED: {
            // Moved to a screen of another resolution: the size the system suggests (the
            // outer size scaled), then the units and fonts for the new resolution.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            if (suggested != nullptr) {
                SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // The low word carries the new horizontal resolution; 0 keeps the current one.
            apply_dpi(LOWORD(wparam) > 0 ? static_cast<int>(LOWORD(wparam)) : dpi_);
            return 0;
        }
        case WM_CLOSE:
            // No handler can refuse a close request: the window goes.
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            // Reported while the child units still exist; window_ stays set until WM_NCDESTROY.
            destroyed_ = true;
            events_.window_destroyed();
            return 0;
        case WM_NCDESTROY: {
            HWND window = window_;
            // Cleared so messages still arriving go straight to DefWindowProcA, and window_ is
            // nulled so the destructor does not destroy the window again.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            destroyed_ = true;
            return DefWindowProcA(window, message, wparam, lparam);
        }
        default:
            break;
    }
    return DefWindowProcA(window_, message, wparam, lparam);
}

}  // namespace quavik::win32
