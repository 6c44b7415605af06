// The system's conversions to and from UTF-16: kernel32's MultiByteToWideChar and
// WideCharToMultiByte, strict in both directions.
#include <climits>

#include "code_page_api.h"
#include "text/code_page.h"

namespace quavik {

std::optional<std::u16string> to_utf16(std::string_view bytes, CodePage from) {
    if (bytes.empty()) {
        return std::u16string();
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int size = static_cast<int>(bytes.size());
    const int units =
        MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units == 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) !=
        units) {
        return std::nullopt;
    }
    return std::u16string(wide.begin(), wide.end());
}

std::optional<std::string> from_utf16(std::u16string_view text, CodePage to) {
    if (text.empty()) {
        return std::string();
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const std::wstring wide(text.begin(), text.end());
    const int units = static_cast<int>(wide.size());
    // The Unicode code pages hold every character and take the strict flag instead of telling
    // about default characters; UTF-8 and UTF-16 take no default-character arguments at all.
    const UINT target = to == CP_ACP ? GetACP() : to;
    const bool unicode =
        target == CP_UTF8 || target == kCodePageGb18030 || target == kCodePageUtf16;
    const DWORD flags = unicode ? WC_ERR_INVALID_CHARS : 0;
    BOOL used_default = FALSE;
    BOOL* used_default_out =
        target == CP_UTF8 || target == kCodePageUtf16 ? nullptr : &used_default;
    const int length = WideCharToMultiByte(target, flags, wide.data(), units, nullptr, 0, nullptr,
                                           used_default_out);
    if (length == 0 || used_default) {
        return std::nullopt;
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(target, flags, wide.data(), units, result.data(), length, nullptr,
                            used_default_out) != length ||
        used_default) {
        return std::nullopt;
    }
    return result;
}

}  // namespace quavik
