#include "ui/handlers.h"

#include <string>
#include <variant>

#include "platform/message_box.h"
#include "search/search_request.h"
#include "text/code_page.h"
#include "ui/bundled_service.h"
#include "update/update_check.h"

namespace quavik {

namespace {

void show_failure(Program& program, std::string_view reason) {
    program.facilities.message_box.show_message_box(
        std::string(kTextCheckFailed) + std::string(reason), kCaptionNotice,
        mb::kOk | mb::kIconError);
}

void offer_download(Program& program, const std::string& url) {
    MessageBoxes& boxes = program.facilities.message_box;
    if (!is_safe_download_url(url)) {
        boxes.show_message_box(kTextBadDownloadUrl, kCaptionNotice, mb::kOk | mb::kIconWarning);
        return;
    }
    if (!program.facilities.shell.open_url_in_browser(url)) {
        boxes.show_message_box(std::string(kTextBrowserFailed) + url, kCaptionNotice,
                               mb::kOk | mb::kIconWarning);
    }
}

void show_search_page(Program& program, std::string_view host, const SearchRequest& request) {
    if (program.window == nullptr || !program.window->exists()) {
        return;
    }
    if (!program.window->set_address(
            unit::kResultView,
            build_search_url(host, request.province, request.city, request.pattern))) {
        program.facilities.message_box.show_message_box(kTextNoBrowser, kCaptionNotice,
                                                        mb::kOk | mb::kIconError);
    }
}

}  // namespace

std::string version_label_text(const FileVersionInfo& record, bool read_ok) {
    const std::string_view version = member_text(record.FileVersion);
    if (!read_ok || version.empty()) {
        return "当前版本：未知（无法读取程序的版本信息）";
    }
    return "当前版本：" + std::string(version);
}

void handle_window_created(Program& program) {
    const bool read_ok = read_file_version_info(program.executable_path, *program_version_info);
    program.window->set_text(unit::kVersionLabel,
                             version_label_text(*program_version_info, read_ok));
}

void handle_start_clicked(Program& program) {
    Window& window = *program.window;
    const SearchInputCheck check = validate_search_input(window.read_text(unit::kProvinceBox),
                                                         window.read_text(unit::kCityBox),
                                                         window.read_text(unit::kPatternBox));
    if (const auto* refusal = std::get_if<SearchRefusal>(&check)) {
        program.facilities.message_box.show_message_box(refusal->message, kCaptionNotice,
                                                        mb::kOk | mb::kIconWarning);
        return;
    }
    const auto& request = std::get<SearchRequest>(check);
    if (uses_bundled_service(program)) {
        with_bundled_service(program, [&program, request](std::string_view host) {
            show_search_page(program, host, request);
        });
        return;
    }
    show_search_page(program, program.endpoints.search_host, request);
}

void finish_update_check(Program& program, const FetchedUpdatePage& page,
                         const std::string& previous_label) {
    // One box at a time: a result that comes back while another box is up (a refused search,
    // say) waits for it to close, label and all.
    if (program.facilities.message_box.box_is_up()) {
        program.facilities.message_box.when_no_box_is_up([&program, page, previous_label] {
            finish_update_check(program, page, previous_label);
        });
        return;
    }
    Window* window = program.window;
    if (window == nullptr || !window->exists()) {
        program.update_check_running = false;  // the window is gone: nobody to tell
        return;
    }
    const std::string_view local_version = program_version_info != nullptr
                                               ? member_text(program_version_info->FileVersion)
                                               : std::string_view();
    const UpdateOutcome outcome = judge_update(page, local_version);
    MessageBoxes& boxes = program.facilities.message_box;
    switch (outcome.verdict) {
        case UpdateVerdict::Failed:
            window->set_text(unit::kVersionLabel, previous_label);
            show_failure(program, outcome.reason);
            break;
        case UpdateVerdict::NoUpdate:
            window->set_text(unit::kVersionLabel,
                             update_version_line(outcome.local_version, outcome.published_version));
            boxes.show_message_box(kTextNoUpdate, kCaptionNotice, mb::kOk | mb::kIconInformation);
            break;
        case UpdateVerdict::NewVersion:
            window->set_text(unit::kVersionLabel,
                             update_version_line(outcome.local_version, outcome.published_version));
            if (boxes.show_message_box(
                    update_offer_text(outcome.published_version, outcome.fields.explain),
                    kCaptionNewVersion, mb::kYesNo | mb::kIconQuestion) == mb::kResultYes) {
                offer_download(program, outcome.fields.download_url);
            }
            break;
    }
    // Only now: the boxes above belong to this check, and a click that waited behind them must
    // not start a second one while they are up.
    program.update_check_running = false;
}

// One check at a time: a click while a check runs (its label says so) does nothing. The fetch
// runs on a worker thread so the window keeps repainting and taking input; the worker touches
// nothing of the program but the URL it was given, the HTTP client and the threads facility,
// which live as long as the process. The result comes back to the main thread, unless the
// program closes first: then the transfer stops and the result is dropped.
void handle_check_update_clicked(Program& program) {
    if (program.update_check_running || program.window == nullptr) {
        return;
    }
    if (!names_update_server(program.endpoints.update_host)) {
        // Nothing to ask: a check would only fail to find a server that was never named.
        const std::string file = program.settings_files.empty()
                                     ? std::string("quavik.conf")
                                     : path_text(program.settings_files.front());
        program.facilities.message_box.show_message_box(no_update_server_text(file), kCaptionNotice,
                                                        mb::kOk | mb::kIconWarning);
        return;
    }
    program.update_check_running = true;
    std::string previous_label = program.window->read_text(unit::kVersionLabel);
    program.window->set_text(unit::kVersionLabel, kTextChecking);

    HttpClient& http = program.facilities.http;
    Threads& threads = program.facilities.threads;
    Program* const owner = &program;  // handed back to the main thread only
    threads.run_on_new_thread([url = build_update_url(program.endpoints.update_host), &http,
                               &threads, owner, previous_label = std::move(previous_label)](int) {
        FetchedUpdatePage page = fetch_update_page(http, url, &threads.stop_signal());
        threads.post_to_main_thread([owner, page = std::move(page), previous_label]() {
            finish_update_check(*owner, page, previous_label);
        });
    });
}

}  // namespace quavik
