// The settings-file reader over arbitrary bytes: every value it takes passes the checks its key
// has and stands in the file; every notice names a line of the file with a reason fit to show;
// the same file with CR LF line ends, or with a byte-order mark, reads the same; and the message
// that tells the user about the notices stays bounded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/endpoints.h"
#include "fuzz_checks.h"
#include "ui/bundled_service.h"

namespace {

using namespace quavik;
using fuzz::require;

constexpr std::string_view kFile = "/home/u/.config/quavik/quavik.conf";

struct Parsed {
    SettingsValues values;
    std::vector<SettingsNotice> notices;
};

Parsed parse(std::string_view text) {
    Parsed parsed;
    parsed.values = parse_settings(text, kFile, parsed.notices);
    return parsed;
}

bool same(const Parsed& a, const Parsed& b) {
    if (a.values.search_host != b.values.search_host ||
        a.values.update_host != b.values.update_host ||
        a.values.stock_file != b.values.stock_file || a.notices.size() != b.notices.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.notices.size(); ++i) {
        if (a.notices[i].line != b.notices[i].line || a.notices[i].reason != b.notices[i].reason) {
            return false;
        }
    }
    return true;
}

void check_host(const std::optional<std::string>& value, std::string_view text) {
    if (!value) {
        return;
    }
    std::string warning;
    require(
        resolve_endpoint_host("fallback", value->c_str(), &warning) == *value && warning.empty(),
        "a host taken from a file fails the host check");
    require(text.find(*value) != std::string_view::npos, "a host that is not in the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Parsed parsed = parse(text);

    std::size_t lines = 1;
    for (const char c : text) {
        lines += c == '\n';
    }
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    if (!fuzz::is_valid_utf8(body)) {
        require(parsed.notices.size() == 1 && parsed.notices[0].line == 0 &&
                    !parsed.values.search_host && !parsed.values.update_host &&
                    !parsed.values.stock_file,
                "a file that is not UTF-8 is read");
    }
    require(parsed.notices.size() <= lines, "more notices than lines");
    for (const SettingsNotice& notice : parsed.notices) {
        require(notice.file == kFile, "a notice names another file");
        require(notice.line <= lines, "a notice names a line past the end");
        require(!notice.reason.empty() && notice.reason.size() <= 400,
                "a notice's reason is empty or unbounded");
        require(fuzz::is_safe_line(notice.reason), "a notice's reason is not fit to show");
    }

    check_host(parsed.values.search_host, text);
    check_host(parsed.values.update_host, text);
    require(parsed.values.update_host != std::string(kLocalSearchHost),
            "the bundled service taken as the update host");
    if (parsed.values.stock_file) {
        const std::u8string name = parsed.values.stock_file->u8string();
        const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
        require(!bytes.empty() && bytes.size() <= kMaxStockFileBytes,
                "a stock file name empty or too long");
        require(!fuzz::has_control_byte(bytes), "a stock file name with a control character");
        require(text.find(bytes) != std::string_view::npos, "a stock file that is not in the file");
    }

    // Line ends and the byte-order mark change nothing.
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    require(same(parse(crlf), parsed), "the file with CR LF line ends reads otherwise");
    if (!text.starts_with("\xEF\xBB\xBF")) {
        require(same(parse("\xEF\xBB\xBF" + std::string(text)), parsed),
                "the file with a byte-order mark reads otherwise");
    }

    // What the user is told: bounded, whatever the file holds.
    std::vector<SettingsNotice> notices = parsed.notices;
    notices.insert(notices.end(), parsed.notices.begin(), parsed.notices.end());
    const std::string message = settings_notice_text(notices);
    require(message.empty() == notices.empty(), "notices told or not wrongly");
    require(fuzz::is_valid_utf8(message) && !fuzz::has_control_byte(message, "\r\n"),
            "the settings message is not fit to show");
    // Each notice named: its file (at most 200 characters), its line, its reason.
    require(message.size() <= 200 + kShownSettingsNotices * (200 * 4 + 400 + 40) &&
                static_cast<std::size_t>(std::count(message.begin(), message.end(), '\n')) <=
                    2 * (kShownSettingsNotices + 1),
            "the settings message is not bounded");
    return 0;
}
