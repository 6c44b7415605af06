// Search latency through the real window: from the click on "开始选号" to the request reaching
// the service, and to the page shown in the web view. The service is the local service's own
// page code behind an HTTP server in this process, so both ends read one clock.
// Usage: bench_search_latency [RUNS]   (needs a display)
#include <httplib.h>
#include <wx/app.h>
#include <wx/button.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "backends/fake/fake_platform.h"
#include "backends/wx/main_frame.h"
#include "backends/wx/units.h"
#include "backends/wx/wx_gui.h"
#include "frame/event_dispatcher.h"
#include "frame/frame.h"
#include "pages.h"
#include "stock_generator.h"
#include "stock_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quavik;

// Polls `condition` and, while it is false, yields to pending events and runs idle processing. The
// window showing, the click's work and the web view's load only advance through the event loop. A
// condition that already holds returns true without pumping; otherwise it returns false once the
// deadline has passed.
bool wait_for(const std::function<bool()>& condition, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
    return true;
}

// Takes the values by copy, so sorting leaves the caller's vector as it was. An even count gives
// the upper middle: with 4 values, index 2, the third smallest. An empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 20 runs; an argument of 0 or one that is not a number gives 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    wx::WxGui gui(argc, argv);
    if (!gui.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }

    // The mutex guards request_received, which is written on the server's thread and read on the
    // main thread. searches is atomic so the main thread can poll it without the lock.
    std::mutex mutex;
    Clock::time_point request_received;
    std::atomic<int> searches{0};
    const std::shared_ptr<const Stock> stock =
        read_stock(generate_stock_csv(kSampleNumbers, kSampleSeed), true).stock;
    httplib::Server server;
    // Runs on the listener thread and takes the arrival time before building the page, so the
    // request figure leaves out the page's own making.
    server.Get("/num.php", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            request_received = Clock::now();
        }
        ++searches;
        QueryParams params(request.params.begin(), request.params.end());
        const PageAnswer answer = number_search_page(params, *stock);
        response.status = answer.status;
        response.set_content(answer.html, "text/html; charset=utf-8");
    });
    // Binds a free port on loopback; that port becomes the program's search host below.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    // The server ends before the process does, whichever way the runs end.
    struct StopServer {
        httplib::Server& server;
        std::thread& listener;
        ~StopServer() {
            server.stop();
            listener.join();
        }
    } stop_server{server, listener};

    {
        // The inner scope destroys the program and its fakes before gui.release().
        fake::FakePlatform fakes;
        // The real window, with fakes for everything else.
        Program program(Facilities{gui, fakes.http, fakes.message_box, fakes.shell, fakes.threads,
                                   fakes.local_service});
        program.frame.definitions = load_window_definitions();
        program.frame.events = std::make_unique<EventDispatcher>(program);
        program.endpoints.search_host = "127.0.0.1:" + std::to_string(port);
        program_version_info = create_file_version_info();
        load_start_window(program, kStartWindowName);
        wx::MainFrame& frame = *gui.frame();
        // The result is not checked; if the window never shows, the runs go on.
        wait_for([&] { return frame.IsShown(); }, std::chrono::seconds(10));
        auto* view = static_cast<wx::HtmlViewUnit*>(frame.unit("超文本浏览框1"));
        auto* button = static_cast<wxButton*>(frame.unit("按钮1"));

        const char* cities[] = {"101", "102", "106", "107", "108", "113", "109", "103"};
        const char* patterns[] = {"AAAA", "ABCD", "AABB", "ABAB", "AAA", "ABC", "AA"};
        std::vector<double> to_handled, to_request, to_page;
        double first_to_request = 0, first_to_page = 0;
        // Runs runs+1 times. Run 0, which loads the browser engine, is kept apart, so each median
        // is over `runs` samples.
        for (int run = 0; run <= runs; ++run) {
            // The two lists have lengths 8 and 7, so their pairs shift each run. Run 8, for
            // example, gives "101" with "ABCD".
            const std::string city = cities[run % std::size(cities)];
            const std::string pattern = patterns[run % std::size(patterns)];
            frame.set_text("编辑框2", "10");
            frame.set_text("编辑框3", city);
            frame.set_text("编辑框4", pattern);
            // A page counts as shown only once the engine's title is non-empty and differs from
            // this one.
            const wxString previous_title = view->engine() ? view->engine()->title() : wxString();
            const int before = searches;

            const auto clicked = Clock::now();
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            // ProcessWindowEvent runs the button's handler synchronously, so `handled` marks the
            // end of the click's own work.
            button->ProcessWindowEvent(click);
            const auto handled = Clock::now();

            // Waits first for the request to reach the server, then for the new page; if either
            // times out, the program exits with 1.
            if (!wait_for([&] { return searches > before; }, std::chrono::seconds(30)) ||
                !wait_for(
                    [&] {
                        return view->engine() && !view->engine()->title().empty() &&
                               view->engine()->title() != previous_title;
                    },
                    std::chrono::seconds(30))) {
                std::fprintf(stderr, "run %d: no page\n", run);
                return 1;
            }
            const auto shown = Clock::now();
            // Holds the lock for the rest of the iteration while request_received is read.
            std::lock_guard lock(mutex);
            const double request_ms =
                std::chrono::duration<double, std::milli>(request_received - clicked).count();
            const double page_ms =
                std::chrono::duration<double, std::milli>(shown - clicked).count();
            if (run == 0) {
                first_to_request = request_ms;
                first_to_page = page_ms;
            } else {
                to_handled.push_back(
                    std::chrono::duration<double, std::milli>(handled - clicked).count());
                to_request.push_back(request_ms);
                to_page.push_back(page_ms);
            }
        }
        std::printf("first search (loads the browser engine): request %.1f ms, page %.1f ms\n",
                    first_to_request, first_to_page);
        std::printf(
            "later searches, median of %d: click handled (address handed to the engine) "
            "%.2f ms, click to request %.1f ms, click to page %.1f ms"
            "   (goals: request 5 ms, page 60 ms)\n",
            runs, median(to_handled), median(to_request), median(to_page));
        // Closes the window, then pumps events until no window exists before the program's globals
        // are released.
        program.window->close();
        wait_for([&] { return !gui.any_window_exists(); }, std::chrono::seconds(5));
        release_program_globals();
    }
    // Called after the program's scope has ended, so nothing built on the GUI outlives it.
    gui.release();
    return 0;
}
