#pragma once
// Reading a file's version strings: the system's version-resource functions, with plain types.
// The system backend implements them (version.dll on Windows, our own reader of PE and ELF
// files on POSIX).
#include <cstdint>
#include <filesystem>

namespace quavik {

// Files are named by std::filesystem::path, the system's own form of a file name (UTF-16 on
// Windows), so a name survives whatever characters it holds.

// Size of the version information of `file`, 0 when it has none or cannot be read.
std::uint32_t file_version_info_size(const std::filesystem::path& file);

// Copies the version information (at most `size` bytes) into `block`. False on failure.
bool read_file_version_block(const std::filesystem::path& file, std::uint32_t size, void* block);

// Looks up `sub_block` ("\\", "\\VarFileInfo\\Translation",
// "\\StringFileInfo\\<lang><cp>\\<key>") in a filled block. Strings come in the program's
// text encoding; `*length` counts characters including the terminator for strings and bytes
// for binary values. False when the value does not exist; `*value` is left as it was then.
bool query_version_value(const void* block, const char* sub_block, void** value, unsigned* length);

// Writes the name of `language` (the low 16 bits of a translation entry) into `name`, at most
// `capacity` bytes including the terminator; returns the length written without it.
std::uint32_t version_language_name(std::uint32_t language, char* name, std::uint32_t capacity);

}  // namespace quavik
