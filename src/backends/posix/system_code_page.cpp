// The system's conversions to and from UTF-16, over our iconv layer with the system's argument
// lists (code_page_api.h).
#include <climits>

#include "code_page_api.h"
#include "text/code_page.h"

namespace quavik {

namespace {

// Unicode code pages hold every character and take the strict flag instead of a default
// character; UTF-8 and UTF-16 take no default-character arguments at all.
bool holds_every_character(UINT code_page) {
    return code_page == CP_UTF8 || code_page == kCodePageGb18030 || code_page == kCodePageUtf16;
}

}  // namespace

std::optional<std::u16string> to_utf16(std::string_view bytes, CodePage from) {
    if (bytes.empty()) {
        return std::u16string();
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // A code page never takes fewer bytes than UTF-16 units for the same text.
    std::u16string wide(bytes.size(), u'\0');
    const int units = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(),
                                          static_cast<int>(bytes.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    if (units == 0) {
        return std::nullopt;
    }
    wide.resize(static_cast<std::size_t>(units));
    return wide;
}

std::optional<std::string> from_utf16(std::u16string_view text, CodePage to) {
    if (text.empty()) {
        return std::string();
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX / 4)) {
        return std::nullopt;
    }
    const UINT target = to == CP_ACP ? kAnsiCodePage : to;
    const bool unicode = holds_every_character(target);
    BOOL used_default = 0;
    BOOL* used_default_out =
        target == CP_UTF8 || target == kCodePageUtf16 ? nullptr : &used_default;
    // Four bytes hold any UTF-16 unit's share of a character in every code page we know.
    std::string result(text.size() * 4, '\0');
    const int length = WideCharToMultiByte(
        target, unicode ? WC_ERR_INVALID_CHARS : 0, text.data(), static_cast<int>(text.size()),
        result.data(), static_cast<int>(result.size()), nullptr, used_default_out);
    if (length == 0 || used_default) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace quavik
