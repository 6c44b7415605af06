// The steps of the update check: fetch the update-information page, take its fields, set the
// published edition against the program's own version, and the texts that tell the user.
#include "update/update_check.h"

#include <algorithm>

#include "text/text.h"
#include "text/web_address.h"
#include "update/version_number.h"

namespace quavik {

namespace {

constexpr std::size_t kMaxDownloadUrl = 2048;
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
    text.append(display_text(explain, kMaxExplainShown, kMaxExplainLines, &cut));
    if (cut) {
        text.append(kShortenedMark);
    }
    text.append(kTextAskDownload);
    return text;
}

bool is_safe_download_url(std::string_view url) {
    return url.size() <= kMaxDownloadUrl && is_web_address(url);
}

FetchedUpdatePage fetch_update_page(HttpClient& http, const std::string& url,
                                    const StopSignal* stop) {
    FetchedUpdatePage result;
    FetchInfo info;
    const std::string bytes = http.fetch_url_bytes(url, &info, stop);
    if (!info.error.empty()) {
        result.error = info.error;
        return result;
    }
    result.fields = parse_update_page(bytes, info.content_type, &result.error);
    if (result.fields) {
        result.error.clear();
    }
    return result;
}

UpdateOutcome judge_update(const FetchedUpdatePage& page, std::string_view local_version) {
    UpdateOutcome outcome;
    if (!page.fields) {
        outcome.reason = page.error.empty() ? "无法读取更新信息" : page.error;
        return outcome;
    }
    const std::optional<bool> newer =
        is_newer_version(page.fields->edition, local_version, &outcome.reason);
    if (!newer) {
        return outcome;
    }
    outcome.verdict = *newer ? UpdateVerdict::NewVersion : UpdateVerdict::NoUpdate;
    outcome.local_version = trim_spaces(local_version);
    outcome.published_version = trim_spaces(page.fields->edition);
    outcome.fields = *page.fields;
    return outcome;
}

}  // namespace quavik
