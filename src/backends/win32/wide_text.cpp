/*
 * Converts program texts between the program's code page and wide strings in two system calls
 * each: the first, with no buffer, returns the length needed, and the second fills a string of
 * exactly that length. Empty input, or a sizing call that fails, gives an empty string.
 */
#include "wide_text.h"

#include "code_page_api.h"
#include "text/code_page.h"

namespace quavik::win32 {

std::wstring to_wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // With an explicit length, the count includes no terminator, so the string holds only
    // converted characters.
    const int units = MultiByteToWideChar(kProgramCodePage, 0, text.data(), size, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(kProgramCodePage, 0, text.data(), size, wide.data(), units);
    return wide;
}

std::string from_wide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int units = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(kProgramCodePage, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(kProgramCodePage, 0, text.data(), units, narrow.data(), size, nullptr,
                        nullptr);
    // A text read from a control ends at its first terminator.
    narrow.resize(narrow.find('\0') == std::string::npos ? narrow.size() : narrow.find('\0'));
    return narrow;
}

}  // namespace quavik::win32
