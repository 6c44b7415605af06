#pragma once
// Program texts (the ANSI code page) as the system's wide strings and back, for the wide
// system calls and the browser's BSTRs. Lenient: a byte that forms no character becomes the
// system's replacement, never a failure; strict conversions are text/code_page.h's.
#include <string>
#include <string_view>

namespace quavik::win32 {

std::wstring to_wide(std::string_view text);
std::string from_wide(std::wstring_view text);

}  // namespace quavik::win32
