// The character rules of UTF-8, the program's text encoding here. A byte that does not begin a
// complete, well-formed sequence is a character of its own, so a walk over any bytes always
// moves forward and never stops in the middle of a valid character.
#include "text/characters.h"

namespace quavik {

namespace {

struct SequenceRule {
    unsigned char lead_first;
    unsigned char lead_last;
    std::size_t length;
    unsigned char second_first;  // the allowed range of the second byte, which excludes
    unsigned char second_last;   // overlong forms, surrogates and values past U+10FFFF
};

// clang-format off
constexpr SequenceRule kSequenceRules[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},  // no overlong three-byte forms
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},  // no surrogates
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},  // no overlong four-byte forms
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},  // nothing past U+10FFFF
};
// clang-format on

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Unicode's general category Cf (format characters), as of Unicode 15.
// clang-format off
constexpr CodePointRange kFormatCharacters[] = {
    {0x00AD, 0x00AD},    // SOFT HYPHEN
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // ARABIC LETTER MARK
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x0890, 0x0891},
    {0x08E2, 0x08E2},
    {0x180E, 0x180E},    // MONGOLIAN VOWEL SEPARATOR
    {0x200B, 0x200F},    // zero width space, joiners, LRM, RLM
    {0x202A, 0x202E},    // bidi embeddings and overrides
    {0x2060, 0x2064},    // WORD JOINER, invisible operators
    {0x2066, 0x206F},    // bidi isolates, deprecated format characters
    {0xFEFF, 0xFEFF},    // ZERO WIDTH NO-BREAK SPACE (byte-order mark)
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD},
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // LANGUAGE TAG
    {0xE0020, 0xE007F},  // tag characters
};
// clang-format on

}  // namespace

std::size_t character_length(std::string_view text, std::size_t position) {
    if (position >= text.size()) {
        return 1;  // past the end: a walk that asks here stops anyway
    }
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        return 1;
    }
    for (const SequenceRule& rule : kSequenceRules) {
        if (lead < rule.lead_first || lead > rule.lead_last) {
            continue;
        }
        if (text.size() - position < rule.length) {
            return 1;  // truncated by the end of the text
        }
        const auto second = static_cast<unsigned char>(text[position + 1]);
        if (second < rule.second_first || second > rule.second_last) {
            return 1;
        }
        for (std::size_t i = 2; i < rule.length; ++i) {
            if (!is_continuation(static_cast<unsigned char>(text[position + i]))) {
                return 1;
            }
        }
        return rule.length;
    }
    return 1;  // a continuation byte or a byte that never leads
}

bool is_format_character(std::string_view character) {
    if (character.size() < 2 || character_length(character, 0) != character.size()) {
        return false;  // ASCII, or bytes that form no character
    }
    // A well-formed sequence: the lead byte's payload, then six bits per continuation byte.
    const auto lead = static_cast<unsigned char>(character[0]);
    char32_t code_point = lead & (0x7F >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    }
    for (const CodePointRange& range : kFormatCharacters) {
        if (code_point >= range.first && code_point <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace quavik
