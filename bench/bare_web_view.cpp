// The memory reference for a page shown: a bare wxWidgets frame of the program's size holding one
// default wxWebView, where the program's HTML view stands and of its size, that loads the address
// it is given. It reports the load the way the program does under QUAVIK_TRACE_TIMING.
//   bench_bare_web_view URL
// The web engine is left as it comes (bench/memory.sh also runs it with the environment variable
// that turns the engine's compositing off).
#include <wx/webview.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>

namespace {

void trace(const char* moment) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "bare web view: %s at %lld ns\n", moment,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
}

class BareWebViewApp : public wxApp {
  public:
    bool OnInit() override {
        if (argc < 2) {
            std::fprintf(stderr, "usage: bench_bare_web_view URL\n");
            return false;
        }
        const wxString url = argv[1];
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "bare web view", wxDefaultPosition, wxSize(1061, 710),
                        wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
        // The frame's only child fills it; the view stands inside it where the program's does.
        auto* client = new wxPanel(frame);
        wxWebView* view = wxWebView::New(client, wxID_ANY, url, wxPoint(432, 72), wxSize(616, 584));
        if (view == nullptr) {
            std::fprintf(stderr, "no web view\n");
            return false;
        }
        view->Bind(wxEVT_WEBVIEW_LOADED, [url](wxWebViewEvent& event) {
            if (event.GetURL() == url) {
                trace("page loaded");
            }
        });
        frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE) {
                frame->Close();
            }
            event.Skip();
        });
        frame->Centre();
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(BareWebViewApp);
