/*
 * Paints the window's labels and hosts its HTML view in two window classes that the program
 * registers, and turns font settings and screen resolution into GDI fonts. A label keeps a
 * LabelState, passed in when the window is created and stored in its user data by WM_NCCREATE. The
 * label caches its background bitmap in that state and frees the state at WM_NCDESTROY. The HTML
 * view starts as a white placeholder; html_view_navigate creates the BrowserHost on the first web
 * address, stores it in the view's user data, and WM_DESTROY closes it and drops that reference.
 * The resolution is asked of the window first, then the system, then the screen's DC, and falls
 * back to kBaseDpi.
 */
#include "units.h"

#include <algorithm>
#include <string>
#include <vector>

#include "html_view.h"
#include "owners.h"
#include "platform/label_painting.h"
#include "text/web_address.h"

namespace quavik::win32 {

namespace {

// What a painted label keeps between paints: the background (picture included) is built once
// per size and button-face colour.
struct LabelState {
    // Not owned: create_label's caller keeps style, picture and font alive for the window's
    // lifetime.
    const LabelRow* style = nullptr;
    const RgbaImage* picture = nullptr;
    HFONT font = nullptr;
    // The cached background; it is rebuilt only when background_face, background_width or
    // background_height no longer match.
    GdiObject<HBITMAP> background;
    COLORREF background_face = 0;
    int background_width = 0;
    int background_height = 0;
};

// Nullptr until WM_NCCREATE stores the state and after WM_NCDESTROY clears it, so every message
// handler checks it.
LabelState* label_state(HWND window) {
    return reinterpret_cast<LabelState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// An opaque RGB canvas as a device-independent bitmap: top-down rows of BGR, each padded to
// four bytes.
HBITMAP make_bitmap(HDC dc, const RgbImage& canvas) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = canvas.width;
    // A negative height makes the rows run top-down, as the canvas's rows do.
    info.bmiHeader.biHeight = -canvas.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        return bitmap;
    }
    // Each DIB row is rounded up to a multiple of four bytes: a width of 5 gives 15 bytes, padded
    // to 16.
    const std::size_t stride = (static_cast<std::size_t>(canvas.width) * 3 + 3) & ~std::size_t{3};
    auto* rows = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < canvas.height; ++y) {
        const std::uint8_t* in = &canvas.pixels[static_cast<std::size_t>(y) * canvas.width * 3];
        std::uint8_t* out = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < canvas.width; ++x) {
            // The canvas holds R,G,B and a 24-bit DIB holds B,G,R, so the first and third bytes
            // swap.
            out[x * 3] = in[x * 3 + 2];
            out[x * 3 + 1] = in[x * 3 + 1];
            out[x * 3 + 2] = in[x * 3];
        }
    }
    GdiFlush();
    return bitmap;
}

// The caption up to its first line end: a label draws one line.
std::string caption_line(HWND window) {
    const int length = GetWindowTextLengthA(window);
    // One extra char for the terminator GetWindowTextA writes; the string is then cut to the count
    // it copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
    // With no line end, find_first_of gives npos and substr keeps the whole caption.
    return text.substr(0, text.find_first_of("\r\n"));
}

void paint_label(HWND window, LabelState& state) {
    const PaintDc paint(window);
    HDC dc = paint.get();
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;

    // Background: the button-face colour read now, with the picture blended onto it.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The colour is read at each paint, so a changed system colour or a resize rebuilds the cached
    // bitmap on the next paint.
    if (!state.background || state.background_face != face || state.background_width != width ||
        state.background_height != height) {
        state.background.reset();
        const Rgb colour{GetRValue(face), GetGValue(face), GetBValue(face)};
        // A zero-sized client leaves the cache empty, so the paint falls back to a solid
        // button-face fill below.
        if (width > 0 && height > 0) {
            state.background.reset(make_bitmap(
                dc, paint_label_background(width, height, colour,
                                           state.style->picture ? state.picture : nullptr)));
        }
        state.background_face = face;
        state.background_width = width;
        state.background_height = height;
    }
    if (state.background) {
        // The SelectedObject is destroyed before the MemoryDc, so the bitmap is deselected before
        // the DC is deleted.
        const MemoryDc memory(CreateCompatibleDC(dc));
        const SelectedObject picture(memory.get(), state.background.get());
        BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
    } else {
        const GdiObject<HBRUSH> brush(CreateSolidBrush(face));
        FillRect(dc, &client, brush.get());
    }

    // Caption: one line, transparent background, left-aligned and vertically centred; the
    // raised effect draws a white copy at the normal place and the caption 1 pixel right and
    // down.
    const std::string line = caption_line(window);
    if (!line.empty()) {
        const SelectedObject font(dc, state.font);
        SetBkMode(dc, TRANSPARENT);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        // The plain placement is the reference point, because DrawTextA already centres the line
        // in the client box.
        const CaptionPlacement normal = place_caption(height, metrics.tmHeight, TextEffect::None);
        const CaptionPlacement place =
            place_caption(height, metrics.tmHeight, state.style->effect,
                          std::max(1, scale_to_dpi(1, window_dpi(window))));
        constexpr UINT kFormat = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX;
        const auto draw = [&](Point at, COLORREF colour) {
            RECT box = client;
            // The box moves by the distance from the plain caption point, so the plain caption is
            // drawn unshifted and the raised copies land at their offsets.
            OffsetRect(&box, at.x - normal.caption.x, at.y - normal.caption.y);
            SetTextColor(dc, colour);
            DrawTextA(dc, line.data(), static_cast<int>(line.size()), &box, kFormat);
        };
        if (place.has_highlight) {
            draw(place.highlight, RGB(255, 255, 255));
        }
        const Rgb colour = state.style->text_colour;
        draw(place.caption, RGB(colour.r, colour.g, colour.b));
    }
}

LRESULT CALLBACK label_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LabelState* state = label_state(window);
    switch (message) {
        // Runs before any other message that reads the state, storing the LabelState that
        // create_label passed as lpCreateParams; the break lets DefWindowProcA return TRUE so
        // creation goes on.
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers everything
        case WM_PAINT:
            if (state != nullptr) {
                paint_label(window, *state);
                return 0;
            }
            break;
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcA(window, message, wparam, lparam);
            // After the default handler stores the text, the label is repainted without erasing,
            // since the paint covers the whole client.
            InvalidateRect(window, nullptr, FALSE);
            return result;
        }
        case WM_GETFONT:
            return state != nullptr ? reinterpret_cast<LRESULT>(state->font) : 0;
        case WM_SETFONT:
            if (state != nullptr) {
                state->font = reinterpret_cast<HFONT>(wparam);
                // The low word of lparam is WM_SETFONT's redraw flag.
                if (LOWORD(lparam) != 0) {
                    InvalidateRect(window, nullptr, FALSE);
                }
            }
            return 0;
        case WM_NCHITTEST:
            // The hit passes to whatever window lies beneath in the same thread.
            return HTTRANSPARENT;  // a label takes no clicks and never the focus
        case WM_NCDESTROY:
            if (state != nullptr) {
                // The window owns its state from WM_NCCREATE on; WM_NCDESTROY is its last message.
                delete state;
                SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK html_view_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Nullptr until html_view_navigate creates the browser for the first web address.
    auto* browser = reinterpret_cast<BrowserHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND: {
            // No page yet: the blank white area of an empty browser.
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client,
                     static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        case WM_SETFOCUS:
            if (browser != nullptr) {
                // The focus goes on into the browser component, so keys reach the page.
                browser->take_focus();
            }
            return 0;
        case WM_GETDLGCODE:
            // All keys stay with the view instead of being taken for dialog navigation.
            return DLGC_WANTALLKEYS;
        case WM_SIZE:
            if (browser != nullptr) {
                browser->fit();
            }
            return 0;
        case WM_LBUTTONDOWN:
            // A click on the placeholder gives it the focus, which WM_SETFOCUS hands on once a
            // browser exists.
            SetFocus(window);
            return 0;
        case WM_DESTROY:
            if (browser != nullptr) {
                // The view's one reference, ended here.
                const ComPtr<BrowserHost> owned(browser);
                SetWindowLongPtrA(window, GWLP_USERDATA, 0);
                owned->close();
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

bool register_unit_classes(HINSTANCE instance) {
    WNDCLASSEXA label{};
    label.cbSize = sizeof label;
    label.lpfnWndProc = label_procedure;
    label.hInstance = instance;
    label.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    label.lpszClassName = kLabelClass;
    WNDCLASSEXA view{};
    view.cbSize = sizeof view;
    view.lpfnWndProc = html_view_procedure;
    view.hInstance = instance;
    view.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    view.lpszClassName = kHtmlViewClass;
    // Both classes must register; the second is not tried when the first fails.
    return RegisterClassExA(&label) != 0 && RegisterClassExA(&view) != 0;
}

namespace {

// The per-monitor functions of newer systems, looked up where they exist.
template <typename Function>
Function user32_function(const char* name) {
    // GetModuleHandleA adds no reference, so nothing has to be freed.
    HMODULE user32 = GetModuleHandleA("user32.dll");
    // The cast goes through a plain function pointer to turn GetProcAddress's result into the
    // wanted signature.
    return user32 != nullptr ? reinterpret_cast<Function>(
                                   reinterpret_cast<void (*)()>(GetProcAddress(user32, name)))
                             : nullptr;
}

int screen_dpi() {
    const ScreenDc screen;
    const int dpi = screen.get() != nullptr ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int window_dpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up once per process; nullptr where user32 lacks the function.
    static const auto get_dpi_for_window =
        user32_function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (get_dpi_for_window != nullptr && window != nullptr) {
        if (const UINT dpi = get_dpi_for_window(window); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    // A zero result or a missing function falls back to the system resolution.
    return system_dpi();
}

int system_dpi() {
    using GetDpiForSystemFunction = UINT(WINAPI*)();
    static const auto get_dpi_for_system =
        user32_function<GetDpiForSystemFunction>("GetDpiForSystem");
    if (get_dpi_for_system != nullptr) {
        if (const UINT dpi = get_dpi_for_system(); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    return screen_dpi();
}

HFONT make_font(const FontSetting& setting, int dpi) {
    if (setting.is_default_gui_font()) {
        const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        // The stock font is sized for the system resolution, so only another resolution needs a
        // scaled copy: height -12 made for 96 becomes MulDiv(-12, 144, 96) = -18 at 144.
        const int made_for = system_dpi();
        LOGFONTA font{};
        // When the stock font's description cannot be read, the unscaled stock font is returned.
        if (dpi == made_for || GetObjectA(stock, sizeof font, &font) == 0) {
            return stock;
        }
        font.lfHeight = MulDiv(font.lfHeight, dpi, made_for);
        font.lfWidth = MulDiv(font.lfWidth, dpi, made_for);
        HFONT scaled = CreateFontIndirectA(&font);
        // Falls back to the stock font, which release_font never deletes.
        return scaled != nullptr ? scaled : stock;
    }
    const std::string face(setting.face);
    // The negative height asks for the character height in pixels, scaled from the definition's
    // height at kBaseDpi.
    return CreateFontA(-scale_to_dpi(setting.pixel_height, dpi), 0, 0, 0, setting.weight, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       PROOF_QUALITY, DEFAULT_PITCH, face.c_str());
}

void release_font(HFONT font) {
    // Every font from make_font except the stock one is its own object, so only that stock font is
    // skipped.
    if (font != nullptr && font != static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) {
        DeleteObject(font);
    }
}

HWND create_label(HWND parent, int id, const Rect& place, const LabelRow& style,
                  const RgbaImage* picture, HFONT font, std::string_view caption) {
    // Passed as lpCreateParams; once WM_NCCREATE stores it, the window owns it.
    auto* state = new LabelState{&style, picture, font, {}, 0, 0, 0};
    const std::string text(caption);
    HWND label = CreateWindowExA(
        0, kLabelClass, text.c_str(), WS_CHILD, place.left, place.top, place.width, place.height,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), state);
    if (label == nullptr) {
        delete state;  // WM_NCCREATE never stored it, or creation failed before WM_NCDESTROY
    }
    return label;
}

HWND create_html_view(HWND parent, int id, const Rect& place) {
    // There is no create parameter: the browser is attached to the user data later, by
    // html_view_navigate.
    return CreateWindowExA(
        0, kHtmlViewClass, "", WS_CHILD | WS_TABSTOP | WS_CLIPCHILDREN, place.left, place.top,
        place.width, place.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
}

BrowserHost* html_view_browser(HWND view) {
    return reinterpret_cast<BrowserHost*>(GetWindowLongPtrA(view, GWLP_USERDATA));
}

bool html_view_navigate(HWND view, std::string_view url) {
    // An address is_web_address rejects is dropped yet counts as success; false is kept for a
    // browser that cannot be created.
    if (!is_web_address(url)) {
        return true;
    }
    BrowserHost* browser = html_view_browser(view);
    if (browser == nullptr) {
        // The browser component starts with the first address. When it cannot be created
        // (no component on this system), the placeholder stays, the caller says so, and the
        // next address tries again.
        browser = BrowserHost::create(view);
        if (browser == nullptr) {
            return false;
        }
        SetWindowLongPtrA(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(browser));
        // When the placeholder already has the focus, its WM_SETFOCUS found no browser, so the
        // focus is handed on now.
        if (GetFocus() == view) {
            browser->take_focus();
        }
    }
    browser->navigate(url);
    return true;
}

}  // namespace quavik::win32
