#pragma once
// The units the program paints or hosts itself: labels and the HTML view.
#include <wx/bitmap.h>
#include <wx/dynlib.h>
#include <wx/window.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "backends/wx/web_engine.h"
#include "platform/image.h"
#include "platform/window_model.h"

namespace quavik::wx {

wxString to_wx(std::string_view text);
std::string from_wx(const wxString& text);
// The font of `setting`: its face (or the desktop's GUI font) with an em of the setting's
// height in pixels, for the program's own painting.
wxFont make_font(const FontSetting& setting);
// Sets the font of `setting` on a unit the toolkit draws (a button, an edit box).
void set_widget_font(wxWindow& unit, const FontSetting& setting);

// A label painted by the program: opaque button-face background, optional picture, one-line
// caption left-aligned and vertically centred, optional raised effect.
class PaintedLabel : public wxWindow {
  public:
    PaintedLabel(const LabelRow& style, const RgbaImage* picture);
    bool Create(wxWindow* parent, const wxRect& rect, const wxString& caption);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return caption_; }

  private:
    void on_paint(wxPaintEvent& event);

    const LabelRow& style_;
    const RgbaImage* picture_;
    wxString caption_;
    wxBitmap background_;  // painted once per size and colour
    wxColour background_colour_;
};

// The HTML view. It holds its place, its focus and its settings from the start; the browser
// engine itself is loaded and started only when it is warmed (the user began to type what a
// search needs) or when the first address is set, so a window that never searches never pays
// for it. A warmed engine shows a blank page and takes no input until the first address.
class HtmlViewUnit : public wxWindow {
  public:
    HtmlViewUnit() = default;
    ~HtmlViewUnit() override;
    bool Create(wxWindow* parent, const wxRect& rect);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Loads the engine's libraries on a worker thread, the bulk of the engine's start, and
    // calls `loaded` on the main thread when that is done (whether it worked or not). Once;
    // later calls do nothing.
    void load_engine_in_background(std::function<void()> loaded);
    // Starts the engine ahead of the first address. Once is enough; later calls do nothing.
    void warm();
    void navigate(const wxString& url);
    // Whether the view shows a page (an address was set and the engine runs).
    bool has_page() const { return engine_ != nullptr && addressed_; }
    wxWindow* focus_target();
    WebEngine* engine() const { return engine_.get(); }

    // Text size level on the browser's 0..4 scale: the middle size.
    static constexpr int kTextSizeLevel = 2;

  private:
    bool create_engine();
    void on_paint(wxPaintEvent& event);
    void on_idle(wxIdleEvent& event);

    wxDynamicLibrary module_;
    std::unique_ptr<WebEngine> engine_;
    bool addressed_ = false;  // an address was set: the engine's window takes input
    bool warm_tried_ = false;
    std::thread loader_;
    // The worker's only word to the main thread: set once the libraries are loaded, then the
    // main thread is woken and, when idle, runs `loaded_` (no toolkit call crosses threads).
    std::shared_ptr<std::atomic<bool>> libraries_loaded_;
    std::function<void()> loaded_;
    wxString engine_error_;
};

}  // namespace quavik::wx
