// Text primitives over the program's texts. Positions count bytes from 0, but a match may only
// start and end on a character boundary, found by walking the text from its first byte with
// character_length: in a multi-byte encoding the bytes of a needle can occur across two
// characters, and such an occurrence is no match.
#include "text/text.h"

#include <optional>
#include <string>

#include "text/characters.h"
#include "text/code_page.h"

namespace quavik {

namespace {

// Whether `needle` (not empty) stands at `position`, a character boundary of `text`, and ends
// on a boundary too. Ignoring case folds ASCII letters that are characters of their own; the
// bytes of a multi-byte character always compare exactly (in GBK, trail bytes can be letters).
bool matches_at(std::string_view text, std::size_t position, std::string_view needle,
                bool ignore_case) {
    if (text.size() - position < needle.size()) {
        return false;
    }
    std::size_t done = 0;
    while (done < needle.size()) {
        const std::size_t at = position + done;
        const std::size_t length = character_length(text, at);
        if (length > needle.size() - done) {
            return false;  // the needle would end inside this character
        }
        if (length == 1 && ignore_case) {
            if (lower_ascii(text[at]) != lower_ascii(needle[done])) {
                return false;
            }
        } else if (text.substr(at, length) != needle.substr(done, length)) {
            return false;
        }
        done += length;
    }
    return true;
}

// The first boundary at or after `from` where `needle` matches, or text.size(). The walk over
// the characters begins at `boundary`, a known boundary at or before `from`.
std::size_t find_boundary_match(std::string_view text, std::string_view needle,
                                std::size_t boundary, std::size_t from, bool ignore_case) {
    for (std::size_t position = boundary; position < text.size();
         position += character_length(text, position)) {
        if (text.size() - position < needle.size()) {
            break;
        }
        if (position >= from && matches_at(text, position, needle, ignore_case)) {
            return position;
        }
    }
    return text.size();
}

// Characters a quoted text must not carry as they stand: the C1 controls, the line and paragraph
// separators and the format characters (Unicode category Cf: bidi controls such as U+202E, zero
// widths, invisible operators, tags), which could reorder or hide what a page or a message shows.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// clang-format off
constexpr CodePointRange kHiddenCharacters[] = {
    {0x0080,  0x009F},   // C1 controls
    {0x00AD,  0x00AD},   // soft hyphen
    {0x0600,  0x0605},   // Arabic number signs
    {0x061C,  0x061C},   // Arabic letter mark
    {0x06DD,  0x06DD},
    {0x070F,  0x070F},
    {0x0890,  0x0891},
    {0x08E2,  0x08E2},
    {0x180E,  0x180E},   // Mongolian vowel separator
    {0x200B,  0x200F},   // zero widths, LRM, RLM
    {0x2028,  0x202E},   // line and paragraph separators, bidi embeddings and overrides
    {0x2060,  0x2064},   // word joiner, invisible operators
    {0x2066,  0x206F},   // bidi isolates, deprecated format characters
    {0xFEFF,  0xFEFF},   // zero-width no-break space
    {0xFFF9,  0xFFFB},   // interlinear annotation
    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD},
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // language tag
    {0xE0020, 0xE007F},  // tag characters
};
// clang-format on

// Whether the multi-byte character `character` (in the program's encoding) is one of
// kHiddenCharacters; a character the code page cannot convert counts as one too.
bool is_hidden_character(std::string_view character) {
    const std::optional<std::u16string> units = to_utf16(character, kProgramCodePage);
    char32_t code = 0;
    if (units && units->size() == 1) {
        code = (*units)[0];
    } else if (units && units->size() == 2 && (*units)[0] >= 0xD800 && (*units)[0] <= 0xDBFF &&
               (*units)[1] >= 0xDC00 && (*units)[1] <= 0xDFFF) {
        code = 0x10000 + ((static_cast<char32_t>((*units)[0]) - 0xD800) << 10) +
               (static_cast<char32_t>((*units)[1]) - 0xDC00);
    } else {
        return true;
    }
    for (const CodePointRange& range : kHiddenCharacters) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t text_bytes_length(std::string_view text) {
    return text.size();
}

std::size_t find_text(std::string_view text, std::string_view needle, std::size_t start,
                      bool ignore_case) {
    // An empty needle marks no place in the text (and a loop over the matches would not end).
    if (needle.empty() || start >= text.size()) {
        return npos;
    }
    const std::size_t found = find_boundary_match(text, needle, 0, start, ignore_case);
    return found == text.size() ? npos : found;
}

std::string middle_text(std::string_view text, std::size_t start, std::size_t length) {
    if (start >= text.size()) {
        return {};
    }
    return std::string(text.substr(start, length));
}

std::string replace_text(std::string_view text, std::string_view from, std::string_view to,
                         std::size_t count) {
    if (from.empty() || count == 0) {
        return std::string(text);
    }
    std::string result;
    std::size_t copied = 0;  // bytes of `text` already in the result
    for (std::size_t replaced = 0; replaced < count; ++replaced) {
        const std::size_t found = find_boundary_match(text, from, copied, copied, false);
        if (found == text.size()) {
            break;
        }
        result.append(text.substr(copied, found - copied));
        result.append(to);
        copied = found + from.size();  // a boundary: a match ends on one
    }
    result.append(text.substr(copied));
    return result;
}

std::string spaces_text(std::size_t count) {
    return std::string(count, ' ');
}

std::string zero_bytes(std::size_t count) {
    return std::string(count, '\0');
}

std::string html_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string bytes_to_text(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string_view trim_spaces(std::string_view text, std::string_view spaces) {
    const std::size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

std::string lower_ascii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lower_ascii(c);
    }
    return result;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string_view characters_within(std::string_view text, std::size_t max_bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + character_length(text, end);
        if (next > max_bytes) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

namespace {

// One character of a text from outside, as it may be shown: itself, or "?" for a control
// character, a hidden character (above) or a byte that forms no character.
std::string_view shown_character(std::string_view character) {
    if (character.size() > 1) {
        return is_hidden_character(character) ? std::string_view("?") : character;
    }
    return is_printable_ascii(static_cast<unsigned char>(character[0])) ? character
                                                                        : std::string_view("?");
}

}  // namespace

std::string quote_for_display(std::string_view text, std::size_t max_characters) {
    std::string quoted;
    std::size_t position = 0;
    for (std::size_t count = 0; position < text.size(); ++count) {
        if (count == max_characters) {
            quoted += "…";
            break;
        }
        const std::size_t length = character_length(text, position);
        quoted.append(shown_character(text.substr(position, length)));
        position += length;
    }
    return quoted;
}

std::string display_text(std::string_view text, std::size_t max_bytes, std::size_t max_lines,
                         bool* cut) {
    constexpr std::string_view kLineEnd = "\r\n";
    std::string shown;
    std::size_t lines = max_lines == 0 ? 0 : 1;
    bool complete = true;
    std::size_t position = 0;
    while (position < text.size()) {
        std::string_view piece;
        std::size_t length = 1;
        if (text[position] == '\r' || text[position] == '\n') {
            if (text.compare(position, 2, "\r\n") == 0) {
                length = 2;
            }
            if (lines >= max_lines) {
                complete = false;
                break;
            }
            piece = kLineEnd;
        } else if (text[position] == '\t') {
            piece = "\t";
        } else {
            length = character_length(text, position);
            piece = shown_character(text.substr(position, length));
        }
        if (lines == 0 || piece.size() > max_bytes - shown.size()) {
            complete = false;
            break;
        }
        if (piece == kLineEnd) {
            ++lines;
        }
        shown.append(piece);
        position += length;
    }
    if (cut != nullptr) {
        *cut = !complete;
    }
    return shown;
}

}  // namespace quavik
