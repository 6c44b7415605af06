// A file's version strings through the system's version-resource functions. Both system
// backends compile this file: version_api.h is theirs (version.dll's declarations on Windows,
// our own reader with the same argument lists on POSIX).
#include "platform/version_strings.h"

#include "version_api.h"

namespace quavik {

std::uint32_t file_version_info_size(const char* file_name) {
    DWORD handle = 0;
    return GetFileVersionInfoSizeA(file_name, &handle);
}

bool read_file_version_block(const char* file_name, std::uint32_t size, void* block) {
    return GetFileVersionInfoA(file_name, 0, size, block) != 0;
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
