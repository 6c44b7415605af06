#pragma once
// The update check behind "检测更新": its texts and the steps it is made of. The handler that
// runs them on a worker thread and tells the user is in ui/handlers.h.
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "update/update_page.h"

namespace quavik {

// The texts of the check.
inline constexpr std::string_view kTextChecking = "正在检查更新...";
inline constexpr std::string_view kTextLocalVersion = "本地版本：";
inline constexpr std::string_view kTextServerVersion = "   服务器最新版本：";
inline constexpr std::string_view kTextNewVersion = "发现新版本：";
inline constexpr std::string_view kTextParagraph = "\r\n\r\n";
inline constexpr std::string_view kTextAskDownload = "\r\n\r\n是否下载更新？";
inline constexpr std::string_view kCaptionNotice = "提示：";
inline constexpr std::string_view kCaptionNewVersion = "发现新版本";
inline constexpr std::string_view kTextNoUpdate = "暂无更新";
inline constexpr std::string_view kTextCheckFailed = "检查更新失败：";
inline constexpr std::string_view kTextBadDownloadUrl =
    "下载地址不是有效的 http 或 https 网址，没有打开。";
inline constexpr std::string_view kTextBrowserFailed = "无法打开浏览器，请手动访问：";

// "本地版本：" + local + "   服务器最新版本：" + published.
std::string update_version_line(std::string_view local, std::string_view published);

// "发现新版本：" + edition + "\r\n\r\n" + explain + "\r\n\r\n是否下载更新？". The description
// is shown as text/text.h's display_text shows a text from outside (line ends as CR LF, control
// and format characters as '?'); past kMaxExplainLines lines or kMaxExplainShown bytes it is cut
// on a character boundary and marked with "……", so a page cannot fill the screen with one
// message box. `edition` is shown as it stands: shown_edition's text.
inline constexpr std::size_t kMaxExplainShown = 2000;
inline constexpr std::size_t kMaxExplainLines = 20;
std::string update_offer_text(std::string_view edition, std::string_view explain);

// The edition field as the page published it, spaces and all, as the label and a box may show
// it on one line: control characters (line ends and tabs among them), format characters and
// bytes that form no character as '?', at most kMaxEditionShown characters and "…" where it was
// cut. The number in it is compared without its surrounding spaces (judge_update).
inline constexpr std::size_t kMaxEditionShown = 32;
std::string shown_edition(std::string_view edition);

// Whether `url` may be handed to the browser: an absolute http or https URL with a host (and
// an optional port), printable ASCII only, no spaces, no user name, none of the characters that
// a URL never holds unescaped ("<>\"\\^`{|}"), at most 2048 bytes. A path, "file:", "-x" and
// anything with control characters are refused.
bool is_safe_download_url(std::string_view url);

// Whether `host` names an update server: it is not empty and not under ".example", the
// reserved name (RFC 2606) a build carries only as a placeholder.
bool names_update_server(std::string_view host);

// What "检测更新" says when no update server is set: the key to write, in the settings file
// `settings_file` (as the program's texts show a path), and the environment variable.
std::string no_update_server_text(std::string_view settings_file);

// What the worker brings back: the fields, or why there are none.
struct FetchedUpdatePage {
    std::optional<UpdateFields> fields;
    std::string error;  // set when fields is empty
};

// Fetches `url` with `http` and takes the fields out of the page. Runs on a worker thread; the
// transfer ends early when `stop` is raised.
FetchedUpdatePage fetch_update_page(HttpClient& http, const std::string& url,
                                    const StopSignal* stop = nullptr);

enum class UpdateVerdict { Failed, NoUpdate, NewVersion };

struct UpdateOutcome {
    UpdateVerdict verdict = UpdateVerdict::Failed;
    std::string reason;             // Failed: why, for the user
    std::string local_version;      // NoUpdate, NewVersion: without surrounding spaces
    std::string published_version;  // NoUpdate, NewVersion: the edition, as shown_edition shows it
    UpdateFields fields;            // NoUpdate, NewVersion
};

// Sets the published edition against the local version. Only a published version that is a
// greater version number is a new version; a page that could not be read, or a version that
// cannot be read, is a failure, never "no update".
UpdateOutcome judge_update(const FetchedUpdatePage& page, std::string_view local_version);

}  // namespace quavik
