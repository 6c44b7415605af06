// Conversion between two code pages through UTF-16, with the system's two conversions.
#include "text/code_page.h"

namespace quavik {

std::optional<std::string> convert_code_page(std::string_view bytes, CodePage from, CodePage to) {
    if (bytes.empty()) {
        return std::string();
    }
    const std::optional<std::u16string> wide = to_utf16(bytes, from);
    if (!wide) {
        return std::nullopt;
    }
    return from_utf16(*wide, to);
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    const std::string utf8(name.begin(), name.end());
    return convert_code_page(utf8, kCodePageUtf8, kProgramCodePage).value_or(utf8);
}

}  // namespace quavik
