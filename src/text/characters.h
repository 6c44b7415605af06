#pragma once
// The character rules of the program's text encoding: UTF-8 on Linux (utf8_characters.cpp),
// GBK on Windows (gbk_characters.cpp). The build picks one of the two.
#include <cstddef>
#include <string_view>

namespace quavik {

// Length in bytes of the character that starts at `position` (at least 1, never past the end).
std::size_t character_length(std::string_view text, std::size_t position);

}  // namespace quavik
