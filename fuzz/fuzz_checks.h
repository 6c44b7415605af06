#pragma once
// Checks the fuzz targets share: what a text that came from outside may look like once the
// program has made it fit to show, and what the service's pages may hold. A check that fails
// aborts, so that libFuzzer keeps the input.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quavik::fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut at the end.
inline bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (byte(i + k) & 0x3Fu);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Whether `text` holds a C0 control byte (other than those in `allowed`) or DEL.
inline bool has_control_byte(std::string_view text, std::string_view allowed = {}) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A line that may be shown as it stands (a log line, a notice): valid UTF-8, no control byte,
// no C1 control, no bidi control.
inline bool is_safe_line(std::string_view text) {
    return is_valid_utf8(text) && !has_control_byte(text) &&
           text.find("\xC2\x9B") == std::string_view::npos &&      // CSI
           text.find("\xE2\x80\xAE") == std::string_view::npos &&  // RIGHT-TO-LEFT OVERRIDE
           text.find("\xE2\x81\xA6") == std::string_view::npos;    // LEFT-TO-RIGHT ISOLATE
}

// A page of the service: valid UTF-8, and every tag one the service writes, with only the
// attributes it writes, each value quoted and free of '<': a value from the request or from a
// stock file that came through unescaped would show up as an unknown tag or attribute.
inline void check_page(std::string_view html) {
    require(is_valid_utf8(html), "a page is not valid UTF-8");
    require(!has_control_byte(html, "\n"), "a page holds a control byte");
    constexpr std::string_view kTags[] = {"html",   "head", "meta",   "title", "style", "body",
                                          "header", "main", "footer", "h1",    "p",     "table",
                                          "tr",     "th",   "td",     "code",  "a",     "nav",
                                          "span",   "ul",   "li",     "b",     "strong"};
    constexpr std::string_view kAttributes[] = {"lang", "http-equiv", "content", "charset",
                                                "name", "class",      "href"};
    const auto is_one_of = [](std::string_view word, const auto& list) {
        for (std::string_view known : list) {
            if (word == known) {
                return true;
            }
        }
        return false;
    };
    const auto is_name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
        if (html.substr(at).starts_with("<!DOCTYPE html>")) {
            at += 15;
            continue;
        }
        std::size_t i = at + 1;
        if (i < html.size() && html[i] == '/') {
            ++i;
        }
        const std::size_t name_start = i;
        while (i < html.size() && is_name_char(html[i])) {
            ++i;
        }
        require(is_one_of(html.substr(name_start, i - name_start), kTags),
                "a page holds a tag the service does not write");
        for (;;) {
            require(i < html.size(), "a page ends inside a tag");
            if (html[i] == '>') {
                break;
            }
            require(html[i] == ' ', "a tag holds something other than attributes");
            ++i;
            const std::size_t attribute_start = i;
            while (i < html.size() && is_name_char(html[i])) {
                ++i;
            }
            require(is_one_of(html.substr(attribute_start, i - attribute_start), kAttributes),
                    "a page holds an attribute the service does not write");
            require(html.substr(i).starts_with("=\""), "an attribute value is not quoted");
            const std::size_t close = html.find('"', i + 2);
            require(close != std::string_view::npos, "an attribute value is never closed");
            require(html.substr(i + 2, close - i - 2).find('<') == std::string_view::npos,
                    "an attribute value holds '<'");
            i = close + 1;
        }
        at = i;
    }
}

}  // namespace quavik::fuzz
