#pragma once
// The units the program paints or hosts itself on Windows: the painted labels and the HTML
// view's container, with their window classes, and the fonts of the window definition.
#include <memory>
#include <string_view>

#include "code_page_api.h"
#include "platform/image.h"
#include "platform/window_model.h"

namespace quavik::win32 {

class BrowserHost;

inline constexpr const char* kLabelClass = "QuavikLabel";
inline constexpr const char* kHtmlViewClass = "QuavikHtmlView";

// Registers the two window classes above. False when the system refuses.
bool register_unit_classes(HINSTANCE instance);

// The resolution of the screen `window` is on (per monitor, where the system tells it), else
// the system's; 96 when neither can be read.
int window_dpi(HWND window);
// The system's resolution: that of the primary screen when the user signed in.
int system_dpi();

// A font by the definition's setting at `dpi`: the system's default GUI font for the default
// setting (made for the system's resolution: at another one, a copy with its height scaled by
// dpi / system DPI), otherwise CreateFont with the character height scaled to `dpi` as a
// negative pixel height, the default character set, default output and clipping precision,
// proof quality and default pitch. A missing face is left to the system's font matching. The
// caller owns the result (see release_font).
HFONT make_font(const FontSetting& setting, int dpi);
// Deletes a font from make_font; the stock default GUI font is left alone.
void release_font(HFONT font);

// A painted label at `place` (client coordinates, already scaled): opaque button-face
// background with the optional picture shrunk to fit, one-line caption (the window text)
// left-aligned and vertically centred, optional raised effect (its offset scaled with the
// label's DPI). `style`, `picture` and the font (`font`, or one set later by WM_SETFONT) must
// outlive the window.
HWND create_label(HWND parent, int id, const Rect& place, const LabelRow& style,
                  const RgbaImage* picture, HFONT font, std::string_view caption);

// The HTML view at `place`: a white placeholder that takes the focus; the browser component is
// created when the first address is set, and follows the view's size.
HWND create_html_view(HWND parent, int id, const Rect& place);
// Navigates the view to `url` (http and https only), creating the browser on first use. False
// when the browser component cannot be created.
bool html_view_navigate(HWND view, std::string_view url);
// The browser component of a view, or nullptr while it has none.
BrowserHost* html_view_browser(HWND view);

}  // namespace quavik::win32
