#pragma once
// The character rules of the program's text encoding: UTF-8 on Linux (utf8_characters.cpp),
// GBK on Windows (gbk_characters.cpp). The build picks one of the two.
#include <cstddef>
#include <string_view>

namespace quavik {

// Length in bytes of the character that starts at `position` (at least 1, never past the end).
std::size_t character_length(std::string_view text, std::size_t position);

// Whether `character` (the bytes of one character, as character_length delimits them) is a
// format character: Unicode's general category Cf, which draws nothing of its own but can turn
// the text around it (U+202E RIGHT-TO-LEFT OVERRIDE), hide a break (U+200B) or a hyphen
// (U+00AD). A text from outside never shows one.
bool is_format_character(std::string_view character);

}  // namespace quavik
