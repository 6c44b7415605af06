#pragma once
// Code pages: conversion between the encodings the program meets (its own texts, the update
// page's declared charset, UTF-16 inside version resources and system calls), always through
// UTF-16. to_utf16 and from_utf16 are the system's conversions; the system backend implements
// them (kernel32 on Windows, iconv on POSIX). convert_code_page joins the two.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quavik {

// A code page by its Windows number.
using CodePage = unsigned;

// The program's own texts: the ANSI code page on Windows (GBK on a Chinese system, the
// encoding the program's literals are compiled into), UTF-8 elsewhere.
constexpr CodePage kProgramCodePage = 0;
constexpr CodePage kCodePageGbk = 936;
constexpr CodePage kCodePageUtf16 = 1200;
constexpr CodePage kCodePageAscii = 20127;
constexpr CodePage kCodePageGb18030 = 54936;
constexpr CodePage kCodePageUtf8 = 65001;

// `bytes` in code page `from` as UTF-16. Nothing when a byte sequence is not valid there.
std::optional<std::u16string> to_utf16(std::string_view bytes, CodePage from);

// UTF-16 `text` in code page `to`. Nothing when the text is not valid UTF-16 or holds a
// character that `to` cannot write (never a best-fit or default character in its place).
std::optional<std::string> from_utf16(std::u16string_view text, CodePage to);

// Converts `bytes` from one code page into another through UTF-16. Nothing when the bytes are
// not valid in `from` or cannot be written in `to`.
std::optional<std::string> convert_code_page(std::string_view bytes, CodePage from, CodePage to);

// A file's path as the program's texts show it: as the system writes it, in the program's code
// page (a name it cannot write is shown in UTF-8 bytes, which display as '?' where shown).
std::string path_text(const std::filesystem::path& path);

}  // namespace quavik
