#pragma once
// The HTML view's own page for an address that could not be loaded: it stands in for the
// engine's error page, which the view never shows.
#include <string>
#include <string_view>

namespace quavik {

// A short page saying that `url` could not be loaded, and why. Both are HTML-escaped.
std::string load_error_page(std::string_view url, std::string_view reason);

}  // namespace quavik
