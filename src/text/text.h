#pragma once
// Text primitives on the program's texts (bytes in the program's encoding). Lengths and
// positions count bytes from 0; "not found" is npos. Searching never matches in the middle of a
// character.
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace quavik {

inline constexpr std::size_t npos = std::string_view::npos;

std::size_t text_bytes_length(std::string_view text);

// Position of the first occurrence of `needle` at or after `start`, or npos. A match starts
// and ends only on character boundaries; an empty needle is never found.
std::size_t find_text(std::string_view text, std::string_view needle, std::size_t start = 0,
                      bool ignore_case = false);

// `length` bytes from position `start`, clipped to the text.
std::string middle_text(std::string_view text, std::size_t start, std::size_t length);

// Replaces the first `count` occurrences of `from` by `to` (all of them by default). Matches
// start on character boundaries and do not overlap.
std::string replace_text(std::string_view text, std::string_view from, std::string_view to,
                         std::size_t count = npos);

std::string spaces_text(std::size_t count);
std::string zero_bytes(std::size_t count);

// `text` with the five characters that HTML gives a meaning (& < > " ') written as entities.
std::string html_escape(std::string_view text);

// The bytes before the first zero byte.
std::string bytes_to_text(std::string_view bytes);

// ASCII spaces: space, tab, CR and LF. HTML's own set adds the form feed.
inline constexpr std::string_view kAsciiSpaces = " \t\r\n";
inline constexpr std::string_view kHtmlSpaces = " \t\r\n\f";

// `text` without the `spaces` around it.
std::string_view trim_spaces(std::string_view text, std::string_view spaces = kAsciiSpaces);

// ASCII letters folded to lower case; every other code unit stays as it is. For bytes and for
// UTF-16 code units alike: no unit of 0x80 or above is an ASCII letter in either form.
template <typename Char>
requires std::same_as<Char, char> || std::same_as<Char, char16_t>
constexpr Char lower_ascii(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}
std::string lower_ascii(std::string_view text);
// Whether every byte of `text` is an ASCII digit 0-9 (true for an empty text).
constexpr bool all_decimal_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}
constexpr bool is_printable_ascii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F;
}
bool equals_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// The longest start of `text` that fits in `max_bytes` and ends on a character boundary.
std::string_view characters_within(std::string_view text, std::size_t max_bytes);

// `text` as a message or a page may quote it: at most `max_characters` whole characters, "…"
// where it was cut; control characters (C0 and C1), line and paragraph separators, format
// characters (bidi controls such as U+202E, zero widths) and bytes that form no character shown
// as '?'.
std::string quote_for_display(std::string_view text, std::size_t max_characters);

// A text from outside as a message box may show it in several lines: line ends (CR LF, LF or CR
// alone) kept as CR LF, tabs kept; everything else quote_for_display replaces (other control
// characters, separators, format characters, bytes that form no character) shown as '?'. At
// most `max_lines` lines and `max_bytes` bytes of the result, ending on a character boundary;
// `*cut` (optional) tells whether anything was left out.
std::string display_text(std::string_view text, std::size_t max_bytes, std::size_t max_lines,
                         bool* cut = nullptr);

}  // namespace quavik
