#include "text/web_address.h"

#include <algorithm>

#include "text/text.h"

namespace quavik {

namespace {

// The rules below read a URL one code unit at a time, narrow (bytes) or UTF-16 alike: every
// character they accept in the scheme and the authority is ASCII, and a code unit of 0x80 or
// above is never ASCII in either form.
template <typename Char>
bool is_digit(Char c) {
    return c >= '0' && c <= '9';
}

template <typename Char>
bool is_host_char(Char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' ||
           c == '.' || c == '_';
}

template <typename Char>
bool is_hex_digit(Char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <typename Char>
bool starts_with_ascii_ignoring_case(std::basic_string_view<Char> text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower_ascii(text[i]) != static_cast<Char>(lower_ascii(prefix[i]))) {
            return false;
        }
    }
    return true;
}

template <typename Char>
bool has_http_scheme(std::basic_string_view<Char> url) {
    return starts_with_ascii_ignoring_case(url, "http://") ||
           starts_with_ascii_ignoring_case(url, "https://");
}

// "host", "host:port" or "[v6]" / "[v6]:port".
template <typename Char>
bool is_valid_authority(std::basic_string_view<Char> authority) {
    using View = std::basic_string_view<Char>;
    View port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(Char(']'));
        if (close == View::npos || close == 1) {
            return false;
        }
        const View address = authority.substr(1, close - 1);
        if (!std::all_of(address.begin(), address.end(),
                         [](Char c) { return is_hex_digit(c) || c == ':' || c == '.'; })) {
            return false;
        }
        const View rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return false;
        }
        port = rest.empty() ? View() : rest.substr(1);
        if (rest.size() == 1) {
            return false;  // "[::1]:"
        }
    } else {
        View host = authority;
        const std::size_t colon = authority.find(Char(':'));
        if (colon != View::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char<Char>)) {
            return false;
        }
    }
    return port.size() <= 5 && std::all_of(port.begin(), port.end(), is_digit<Char>);
}

// A printable ASCII character a URL may carry as it is.
template <typename Char>
bool is_url_ascii(Char c) {
    constexpr std::string_view kNeverUnescaped = "\"<>\\^`{|}";
    return c > 0x20 && c < 0x7F &&
           kNeverUnescaped.find(static_cast<char>(c)) == std::string_view::npos;
}

// `rest` is the URL after "://": the authority up to the first "/", "?" or "#", then the path,
// query and fragment, whose characters `is_path_text` judges.
template <typename Char, typename PathRule>
bool is_web_address_after_scheme(std::basic_string_view<Char> rest, PathRule is_path_text) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#') {
        ++end;
    }
    const std::basic_string_view<Char> authority = rest.substr(0, end);
    // A user name ("@") is no host character; the authority's characters are all ASCII.
    if (!std::all_of(authority.begin(), authority.end(), is_url_ascii<Char>) ||
        !is_valid_authority(authority)) {
        return false;
    }
    return is_path_text(rest.substr(end));
}

// UTF-16 text without C1 control characters and with every surrogate in a pair: text that a
// browser can encode as UTF-8 and escape.
bool is_escapable_utf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80 && c <= 0x9F) {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_web_address(std::string_view url) {
    if (!has_http_scheme(url)) {
        return false;
    }
    return is_web_address_after_scheme(url.substr(url.find("://") + 3), [](std::string_view path) {
        return std::all_of(path.begin(), path.end(), is_url_ascii<char>);
    });
}

bool is_web_address(std::u16string_view url) {
    if (!has_http_scheme(url)) {
        return false;
    }
    return is_web_address_after_scheme(
        url.substr(url.find(u"://") + 3), [](std::u16string_view path) {
            return std::all_of(path.begin(), path.end(),
                               [](char16_t c) { return c >= 0x80 || is_url_ascii(c); }) &&
                   is_escapable_utf16(path);
        });
}

bool is_http_url(std::string_view url) {
    return has_http_scheme(url);
}

}  // namespace quavik
