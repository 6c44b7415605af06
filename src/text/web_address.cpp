#include "text/web_address.h"

#include <algorithm>

#include "text/text.h"

namespace quavik {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' ||
           c == '.' || c == '_';
}

// "host", "host:port" or "[v6]" / "[v6]:port".
bool is_valid_authority(std::string_view authority) {
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        const std::string_view address = authority.substr(1, close - 1);
        if (!std::all_of(address.begin(), address.end(), [](char c) {
                return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                       c == ':' || c == '.';
            })) {
            return false;
        }
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return false;
        }
        port = rest.empty() ? std::string_view() : rest.substr(1);
        if (rest.size() == 1) {
            return false;  // "[::1]:"
        }
    } else {
        std::string_view host = authority;
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) {
            return false;
        }
    }
    return port.size() <= 5 && std::all_of(port.begin(), port.end(), is_digit);
}

}  // namespace

bool is_web_address(std::string_view url) {
    constexpr std::string_view kNeverUnescaped = "\"<>\\^`{|}";
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || kNeverUnescaped.find(c) != std::string_view::npos) {
            return false;
        }
    }
    if (!is_http_url(url)) {
        return false;
    }
    const std::string_view rest = url.substr(url.find("://") + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    return is_valid_authority(authority);  // a user name ("@") is no host character
}

bool is_http_url(std::string_view url) {
    return starts_with_ignoring_case(url, "http://") || starts_with_ignoring_case(url, "https://");
}

}  // namespace quavik
