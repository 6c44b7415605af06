// The browser engine module: wxWebView over WebKitGTK, limited to web addresses, with a short
// page of our own when a load fails.
#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <string>

#include "backends/wx/timing_trace.h"
#include "backends/wx/web_engine.h"
#include "platform/error_page.h"
#include "text/web_address.h"

namespace quavik::wx {

namespace {

wxString to_wx(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}
std::string from_wx(const wxString& text) {
    return text.utf8_string();
}

class WebKitEngine : public WebEngine {
  public:
    explicit WebKitEngine(wxWebView* view) : view_(view) {
        view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebKitEngine::on_navigating, this);
        view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebKitEngine::on_new_window, this);
        view_->Bind(wxEVT_WEBVIEW_ERROR, &WebKitEngine::on_error, this);
        view_->Bind(wxEVT_WEBVIEW_LOADED, &WebKitEngine::on_loaded, this);
    }

    // The view outlives the engine (its parent deletes it afterwards): it must not call back.
    ~WebKitEngine() override {
        view_->Unbind(wxEVT_WEBVIEW_NAVIGATING, &WebKitEngine::on_navigating, this);
        view_->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &WebKitEngine::on_new_window, this);
        view_->Unbind(wxEVT_WEBVIEW_ERROR, &WebKitEngine::on_error, this);
        view_->Unbind(wxEVT_WEBVIEW_LOADED, &WebKitEngine::on_loaded, this);
    }

    wxWindow* window() override { return view_; }
    void load(const wxString& url) override {
        if (is_web_address(from_wx(url))) {
            view_->LoadURL(url);
        }
    }
    void warm() override {
        // White on white: the view looks as empty as before. The characters make the page
        // process load the fonts a page of ours needs, Chinese among them.
        view_->SetPage(to_wx("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                             "<body style=\"background:#fff;color:#fff\">号码 0123456789 ABC"
                             "</body></html>"),
                       "about:blank");
    }
    wxString title() const override { return view_->GetCurrentTitle(); }
    wxString source() const override { return view_->GetPageSource(); }
    int text_size_level() const override { return static_cast<int>(view_->GetZoom()); }

  private:
    void on_navigating(wxWebViewEvent& event) {
        // Only web pages, and the page of our own that explains a failed load.
        const std::string url = from_wx(event.GetURL());
        if (is_web_address(url)) {
            error_page_.clear();  // a new page replaces any failure still to be shown
        } else if (url.rfind("about:", 0) != 0 && !url.empty()) {
            event.Veto();
        }
    }

    void on_new_window(wxWebViewEvent& event) {
        // A page that asks for a new window is shown in this view.
        load(event.GetURL());
    }

    void on_error(wxWebViewEvent& event) {
        const std::string url = from_wx(event.GetURL());
        if (!is_web_address(url)) {
            // Our own page was cancelled by the engine's own error page: show it again.
            show_error_page_later();
            return;
        }
        if (event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED) {
            return;  // a load replaced by a newer one is no failure
        }
        std::string_view kind;
        switch (event.GetInt()) {
            case wxWEBVIEW_NAV_ERR_CONNECTION:
                kind = "无法连接到服务器";
                break;
            case wxWEBVIEW_NAV_ERR_NOT_FOUND:
                kind = "页面不存在";
                break;
            case wxWEBVIEW_NAV_ERR_AUTH:
                kind = "需要身份验证";
                break;
            case wxWEBVIEW_NAV_ERR_SECURITY:
                kind = "安全证书错误";
                break;
            case wxWEBVIEW_NAV_ERR_REQUEST:
                kind = "请求失败";
                break;
            default:
                kind = "无法打开该地址";
                break;
        }
        const std::string detail = from_wx(event.GetString());
        const std::string reason =
            detail.empty() ? std::string(kind) : std::string(kind) + "（" + detail + "）";
        failed_url_ = event.GetURL();
        error_page_ = to_wx(load_error_page(url, reason));
        error_page_attempts_ = 0;
        show_error_page_later();
    }

    void on_loaded(wxWebViewEvent& event) {
        if (is_web_address(from_wx(event.GetURL()))) {
            trace_moment("page loaded");
        }
        // The engine's own error page for the failed address came after ours.
        if (!error_page_.empty() && event.GetURL() == failed_url_) {
            show_error_page_later();
        }
    }

    // The engine answers a failed load with an error page of its own, which may land before or
    // after ours; ours is set again whenever the engine's replaced it, a few times at most.
    void show_error_page_later() {
        constexpr int kMaxAttempts = 5;
        if (error_page_.empty() || error_page_attempts_ >= kMaxAttempts) {
            return;
        }
        ++error_page_attempts_;
        view_->CallAfter([this] {
            if (!error_page_.empty()) {
                view_->SetPage(error_page_, "about:blank");
            }
        });
    }

    wxString failed_url_;
    wxString error_page_;  // our page for the last failed load, until the next web address
    int error_page_attempts_ = 0;
    wxWebView* view_;
};

// What the engine is here: a viewer of one simple page at a time, which keeps no pages for going
// back, plays no media and draws without compositing. Our pages need no compositing layers, and
// with it the page process keeps a software GL context with its buffers and tiles: off, the
// page process is some 65 MiB smaller after a search. Scripts stay on for whatever page a
// configured service sends: off, they save nothing measurable.
void configure_engine(WebKitWebView* view) {
    webkit_web_context_set_cache_model(webkit_web_view_get_context(view),
                                       WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    // The toolkit's view has already started a page process, for the blank page it loads as it
    // is made, and that process began with compositing on. Turned off under its live page, the
    // process crashes (a load asked for right afterwards is lost and the view stays blank).
    // Ended now, before any page of ours, it is replaced with the first page by one that draws
    // without compositing from its start.
    webkit_web_view_terminate_web_process(view);
}

}  // namespace

}  // namespace quavik::wx

extern "C" __attribute__((visibility("default"))) quavik::wx::WebEngine* quavik_create_web_engine(
    wxWindow* parent, int text_size_level) {
    wxWebView* view =
        wxWebView::New(parent, wxID_ANY, wxString(), wxPoint(0, 0), parent->GetClientSize());
    if (view == nullptr) {
        return nullptr;
    }
    quavik::wx::configure_engine(static_cast<WebKitWebView*>(view->GetNativeBackend()));
    // The text size applies to text only; offline mode and silent mode stay off: the engine
    // goes to the network and may show its own dialogs.
    if (view->CanSetZoomType(wxWEBVIEW_ZOOM_TYPE_TEXT)) {
        view->SetZoomType(wxWEBVIEW_ZOOM_TYPE_TEXT);
    }
    view->SetZoom(static_cast<wxWebViewZoom>(text_size_level));
    return new quavik::wx::WebKitEngine(view);
}
