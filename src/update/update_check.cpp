// The steps of the update check: fetch the update-information page, take its fields, set the
// published edition against the program's own version, and the texts that tell the user.
#include "update/update_check.h"

#include <algorithm>

#include "text/text.h"
#include "text/web_address.h"
#include "update/version_number.h"

namespace quavik {

namespace {

// Download addresses longer than this are refused by is_safe_download_url, whatever their form.
constexpr std::size_t kMaxDownloadUrl = 2048;
// Appended after the description only when display_text reports that it cut the text.
constexpr std::string_view kShortenedMark = "……";

}  // namespace

std::string update_version_line(std::string_view local, std::string_view published) {
    std::string line(kTextLocalVersion);
    line.append(local);
    line.append(kTextServerVersion);
    line.append(published);
    return line;
}

std::string update_offer_text(std::string_view edition, std::string_view explain) {
    std::string text(kTextNewVersion);
    text.append(edition);
    text.append(kTextParagraph);
    bool cut = false;
    // display_text sets cut when the description ran past kMaxExplainLines lines or
    // kMaxExplainShown bytes, so the mark follows the shortened text and comes before the download
    // question.
    text.append(display_text(explain, kMaxExplainShown, kMaxExplainLines, &cut));
    if (cut) {
        text.append(kShortenedMark);
    }
    text.append(kTextAskDownload);
    return text;
}

std::string shown_edition(std::string_view edition) {
    return quote_for_display(edition, kMaxEditionShown);
}

bool is_safe_download_url(std::string_view url) {
    // The length test comes first, so an address over 2048 bytes is refused before is_web_address
    // looks at it.
    return url.size() <= kMaxDownloadUrl && is_web_address(url);
}

FetchedUpdatePage fetch_update_page(HttpClient& http, const std::string& url,
                                    const StopSignal* stop) {
    FetchedUpdatePage result;
    FetchInfo info;
    const std::string bytes = http.fetch_url_bytes(url, &info, stop);
    // A transport error ends the fetch: the body is not parsed and fields stays empty.
    if (!info.error.empty()) {
        result.error = info.error;
        return result;
    }
    result.fields = parse_update_page(bytes, info.content_type, &result.error);
    // Clearing the reason on success keeps error empty whenever fields is set, as
    // FetchedUpdatePage expects.
    if (result.fields) {
        result.error.clear();
    }
    return result;
}

UpdateOutcome judge_update(const FetchedUpdatePage& page, std::string_view local_version) {
    UpdateOutcome outcome;
    if (!page.fields) {
        // A page with no fields and no reason still gets a message for the user.
        outcome.reason = page.error.empty() ? "无法读取更新信息" : page.error;
        return outcome;
    }
    const std::optional<bool> newer =
        is_newer_version(page.fields->edition, local_version, &outcome.reason);
    // No answer means a version could not be read; the verdict stays Failed and outcome.reason
    // holds why.
    if (!newer) {
        return outcome;
    }
    outcome.verdict = *newer ? UpdateVerdict::NewVersion : UpdateVerdict::NoUpdate;
    // The local version is kept trimmed, while the published one keeps its spaces in
    // shown_edition's form.
    outcome.local_version = trim_spaces(local_version);
    outcome.published_version = shown_edition(page.fields->edition);
    outcome.fields = *page.fields;
    return outcome;
}

bool names_update_server(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    // The name without its port (a bracketed IPv6 address has no such suffix).
    std::string_view name = host;
    // For "host:8080" the name becomes "host"; a bracketed IPv6 host is left whole.
    if (!name.starts_with('[')) {
        name = name.substr(0, name.find(':'));
    }
    // Trailing dots are dropped, so "update.example." is still the placeholder.
    while (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    constexpr std::string_view kPlaceholder = "example";
    const std::string lower = lower_ascii(name);
    // Case is ignored, so "Example" and "srv.EXAMPLE" are refused, while "myexample" passes
    // because it lacks the dot.
    return lower != kPlaceholder && !lower.ends_with("." + std::string(kPlaceholder));
}

std::string no_update_server_text(std::string_view settings_file) {
    std::string text = "没有设置更新服务器，无法检查更新。";
    text += kTextParagraph;
    text += "请在设置文件 ";
    text += settings_file;
    // The sample key uses CR LF line ends, like the other texts of the check.
    text += " 中写入：\r\n[quavik]\r\nupdate_host = 更新服务器的主机名（或 主机名:端口）";
    text += kTextParagraph;
    text += "也可以用环境变量 QUAVIK_UPDATE_HOST 指定。";
    return text;
}

}  // namespace quavik
