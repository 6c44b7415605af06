// A file's version strings through the system's version-resource functions.
#include "platform/version_strings.h"

#include "version_api.h"

namespace quavik {

// A POSIX file name is bytes: the path's own form is the name, unconverted.
std::uint32_t file_version_info_size(const std::filesystem::path& file) {
    if (file.empty()) {
        return 0;
    }
    DWORD handle = 0;
    return GetFileVersionInfoSizeA(file.c_str(), &handle);
}

bool read_file_version_block(const std::filesystem::path& file, std::uint32_t size, void* block) {
    return !file.empty() && GetFileVersionInfoA(file.c_str(), 0, size, block) != 0;
}

bool query_version_value(const void* block, const char* sub_block, void** value,
                         unsigned* length) {
    UINT found_length = 0;
    if (!VerQueryValueA(block, sub_block, value, &found_length)) {
        return false;
    }
    *length = found_length;
    return true;
}

std::uint32_t version_language_name(std::uint32_t language, char* name, std::uint32_t capacity) {
    return VerLanguageNameA(language, name, capacity);
}

}  // namespace quavik
