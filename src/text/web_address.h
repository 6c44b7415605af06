#pragma once
// Web addresses: what the HTML view may show and the shell may open.
#include <string>
#include <string_view>

namespace quavik {

// True for an absolute http:// or https:// URL whose host is a plain name, an IPv4 or a
// bracketed IPv6 address (with an optional port, no user name), in printable ASCII without
// spaces or characters a URL never carries unescaped.
bool is_web_address(std::string_view url);

// Whether `url` starts with "http://" or "https://", in any case: the schemes the HTTP
// clients fetch.
bool is_http_url(std::string_view url);

}  // namespace quavik
