#include "backends/wx/units.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/fontutil.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

#include "backends/wx/accessibility.h"
#include "backends/wx/program_module.h"
#include "platform/label_painting.h"
#include "text/web_address.h"

namespace quavik::wx {

wxString to_wx(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

std::string from_wx(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

namespace {

// `font` with an em of `pixels` pixels: the characters' own height without internal leading, as
// the window's definition states it (and as a negative height means to the Windows font
// mapper). Pango's absolute size is that em, asked for directly; the toolkit's pixel size would
// fit the whole line (ascent, descent and leading) into it instead, and searches for it.
wxFont with_em_pixels(wxFont font, int pixels) {
    wxNativeFontInfo info(*font.GetNativeFontInfo());
    pango_font_description_set_absolute_size(info.description, pixels * PANGO_SCALE);
    font.SetNativeFontInfo(info);
    return font;
}

}  // namespace

wxFont make_font(const FontSetting& setting) {
    if (setting.is_default_gui_font()) {
        // The window's fixed layout was made for a GUI font 12 pixels high; the desktop's own
        // face at that height keeps every caption inside its unit.
        constexpr int kGuiFontPixelHeight = 12;
        return with_em_pixels(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT),
                              kGuiFontPixelHeight);
    }
    // A missing face is left to the system's font matching.
    wxFontInfo info;
    if (!setting.face.empty()) {
        info.FaceName(to_wx(setting.face));
    }
    info.Weight(setting.weight);
    return with_em_pixels(wxFont(info), setting.pixel_height);
}

void set_widget_font(wxWindow& unit, const FontSetting& setting) {
    // The toolkit's SetFont does not carry an absolute size to a widget (its style rule takes
    // the size for points), so the font goes on as a style rule of the widget's own, the em in
    // pixels. The widgets inside (a button's label, a box's text view) inherit it.
    const wxFont font = make_font(setting);
    const PangoFontDescription* description = font.GetNativeFontInfo()->description;
    wxString families;
    wxStringTokenizer names(wxString::FromUTF8(pango_font_description_get_family(description)),
                            ",");
    while (names.HasMoreTokens()) {
        wxString name = names.GetNextToken().Trim().Trim(false);
        name.Replace("\\", "\\\\");
        name.Replace("\"", "\\\"");
        families += (families.empty() ? "\"" : ", \"") + name + "\"";
    }
    const wxString rule = wxString::Format(
        "* { font-family: %s; font-size: %dpx; font-weight: %d; font-style: normal; }",
        families.empty() ? wxString("sans-serif") : families,
        pango_font_description_get_size(description) / PANGO_SCALE,
        static_cast<int>(pango_font_description_get_weight(description)));
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, rule.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(unit.GetHandle()),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_unref(provider);
}

PaintedLabel::PaintedLabel(const LabelRow& style, const RgbaImage* picture)
    : style_(style), picture_(picture) {}

bool PaintedLabel::Create(wxWindow* parent, const wxRect& rect, const wxString& caption) {
    if (!wxWindow::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                          wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) {
        return false;
    }
    caption_ = caption;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(make_font(style_.font));
    Bind(wxEVT_PAINT, &PaintedLabel::on_paint, this);
    return true;
}

void PaintedLabel::SetLabel(const wxString& label) {
    caption_ = label;
    caption_changed(this, caption_);
    Refresh();
}

void PaintedLabel::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The background colour is the system's button face, read at the time of painting.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    if (!background_.IsOk() || background_.GetSize() != size || background_colour_ != face) {
        const RgbImage canvas =
            paint_label_background(size.x, size.y, Rgb{face.Red(), face.Green(), face.Blue()},
                                   style_.picture ? picture_ : nullptr);
        wxImage image(canvas.width, canvas.height);
        std::copy(canvas.pixels.begin(), canvas.pixels.end(), image.GetData());
        background_ = wxBitmap(image);
        background_colour_ = face;
    }
    dc.DrawBitmap(background_, 0, 0);

    // One line: the caption up to its first line end.
    const wxString line = caption_.BeforeFirst('\n').BeforeFirst('\r');
    if (line.empty()) {
        return;
    }
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize extent = dc.GetTextExtent(line);
    const CaptionPlacement place = place_caption(size.y, extent.y, style_.effect);
    if (place.has_highlight) {
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(line, place.highlight.x, place.highlight.y);
    }
    const Rgb colour = style_.text_colour;
    dc.SetTextForeground(wxColour(colour.r, colour.g, colour.b));
    dc.DrawText(line, place.caption.x, place.caption.y);
}

bool HtmlViewUnit::Create(wxWindow* parent, const wxRect& rect) {
    if (!wxWindow::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                          wxBORDER_NONE | wxWANTS_CHARS)) {
        return false;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HtmlViewUnit::on_paint, this);
    return true;
}

void HtmlViewUnit::on_paint(wxPaintEvent&) {
    // No page yet: the blank white area of an empty browser, or why there will be none.
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (!engine_error_.empty()) {
        dc.SetFont(make_font(kDefaultGuiFont));
        dc.SetTextForeground(*wxRED);
        dc.DrawText(engine_error_, 12, 12);
    }
}

bool HtmlViewUnit::create_engine() {
    // One file only, the installed module for an installed program (program_module.h).
    const std::string path = program_module_path(kWebEngineModuleName);
    if (!path.empty()) {
        module_.Load(wxString(path.c_str(), *wxConvFileName), wxDL_NOW | wxDL_QUIET);
    }
    auto create = module_.IsLoaded()
                      ? reinterpret_cast<CreateWebEngine>(module_.GetSymbol(kCreateWebEngineSymbol))
                      : nullptr;
    engine_.reset(create != nullptr ? create(this, kTextSizeLevel) : nullptr);
    return engine_ != nullptr;
}

void HtmlViewUnit::load_engine_in_background(std::function<void()> loaded) {
    if (loader_.joinable() || engine_) {
        return;
    }
    // The engine's own library and all it needs; what the module adds is small, and it is
    // loaded on the main thread, with the toolkit's parts it brings.
    loaded_ = std::move(loaded);
    libraries_loaded_ = std::make_shared<std::atomic<bool>>(false);
    Bind(wxEVT_IDLE, &HtmlViewUnit::on_idle, this);
    loader_ = std::thread([done = libraries_loaded_] {
        dlopen(QUAVIK_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);  // stays loaded, as the module does
        done->store(true, std::memory_order_release);
        wxWakeUpIdle();  // the view joins the worker before it goes, so the toolkit is still up
    });
}

void HtmlViewUnit::on_idle(wxIdleEvent& event) {
    event.Skip();
    if (!libraries_loaded_ || !libraries_loaded_->load(std::memory_order_acquire)) {
        return;
    }
    Unbind(wxEVT_IDLE, &HtmlViewUnit::on_idle, this);
    libraries_loaded_.reset();
    if (std::function<void()> loaded = std::move(loaded_)) {
        loaded_ = nullptr;
        loaded();
    }
}

void HtmlViewUnit::warm() {
    // A failure here shows nothing yet: the first address tries again and tells why.
    if (!engine_ && !warm_tried_) {
        warm_tried_ = true;
        if (create_engine()) {
            // Shown, so that it is ready to draw, but taking no input: until the first address
            // the view behaves as the blank area it looks like.
            engine_->window()->Disable();
            engine_->warm();
        }
    }
}

void HtmlViewUnit::navigate(const wxString& url) {
    if (!is_web_address(from_wx(url))) {
        return;
    }
    if (!engine_ && !create_engine()) {
        engine_error_ = to_wx("无法加载网页组件（" + std::string(kWebEngineModuleName) + "）");
        Refresh();
        return;
    }
    if (!addressed_) {
        addressed_ = true;
        const bool had_focus = FindFocus() == this;
        engine_->window()->Enable();
        if (had_focus) {
            engine_->window()->SetFocus();
        }
    }
    engine_->load(url);
}

wxWindow* HtmlViewUnit::focus_target() {
    return has_page() ? engine_->window() : this;
}

HtmlViewUnit::~HtmlViewUnit() {
    if (loader_.joinable()) {
        loader_.join();
    }
    // The engine's window is a child and goes with this one. The module stays loaded until
    // the process ends: the engine's own threads may still run code from it.
    engine_.reset();
    module_.Detach();
}

}  // namespace quavik::wx
