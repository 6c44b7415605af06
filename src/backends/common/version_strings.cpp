// A file's version strings through the system's version-resource functions. Both system
// backends compile this file: version_api.h is theirs (version.dll's declarations on Windows,
// our own reader with the same argument lists on POSIX).
#include "platform/version_strings.h"

#include "version_api.h"

namespace quavik {

// The file goes by its path's own form: UTF-16 on Windows (the wide functions, so a name
// outside the ANSI code page reaches the file intact; the block they fill is the same, and
// VerQueryValueA still hands its strings over in the ANSI code page), bytes on POSIX.
std::uint32_t file_version_info_size(const std::filesystem::path& file) {
    if (file.empty()) {
        return 0;
    }
    DWORD handle = 0;
#ifdef _WIN32
    return GetFileVersionInfoSizeW(file.c_str(), &handle);
#else
    return GetFileVersionInfoSizeA(file.c_str(), &handle);
#endif
}

bool read_file_version_block(const std::filesystem::path& file, std::uint32_t size, void* block) {
    if (file.empty()) {
        return false;
    }
#ifdef _WIN32
    return GetFileVersionInfoW(file.c_str(), 0, size, block) != 0;
#else
    return GetFileVersionInfoA(file.c_str(), 0, size, block) != 0;
#endif
}

bool query_version_value(const void* block, const char* sub_block, void** value, unsigned* length) {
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
