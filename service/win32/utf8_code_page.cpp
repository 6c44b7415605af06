// The service's code pages on Windows: the system's conversions (system_code_page.cpp of the
// Windows backend, compiled here under the names system_to_utf16 and system_from_utf16), with
// UTF-8 as the program's own code page. The service's texts are UTF-8 on every system; the
// desktop program's are in the ANSI code page.
#include <optional>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace quavik {

std::optional<std::u16string> system_to_utf16(std::string_view bytes, CodePage from);
std::optional<std::string> system_from_utf16(std::u16string_view text, CodePage to);

namespace {

CodePage actual(CodePage code_page) {
    return code_page == kProgramCodePage ? kCodePageUtf8 : code_page;
}

}  // namespace

std::optional<std::u16string> to_utf16(std::string_view bytes, CodePage from) {
    return system_to_utf16(bytes, actual(from));
}

std::optional<std::string> from_utf16(std::u16string_view text, CodePage to) {
    return system_from_utf16(text, actual(to));
}

}  // namespace quavik
