#pragma once
// The pages of the local number-search service, as HTML (UTF-8). Pure: the HTTP server in
// main.cpp only hands the query over and sends what comes back.
#include <map>
#include <string>
#include <string_view>

#include "stock.h"

namespace quavik {

// Sent with every HTML answer, and written as the first element of every page's <head>: the
// Windows browser control then renders in its newest mode instead of an old compatibility one.
constexpr std::string_view kCompatibilityHeader = "X-UA-Compatible";
constexpr std::string_view kCompatibilityValue = "IE=edge";

struct PageAnswer {
    int status;        // HTTP status
    std::string html;  // a whole page, UTF-8
};

// The query keys and values as the server decoded them; a key may come more than once.
using QueryParams = std::multimap<std::string, std::string>;

// "/num.php": the numbers of `stock` of pattern type `lh` in city `shiquid` of province
// `shengfenid`, cheapest first (ties by number), a page at a time (`page`, 1 when absent; past
// the last page it wraps round), with a link to the next page ("换一批"); or a 400 page naming
// the first key that is missing, repeated or wrong and what it takes. A page of the bundled
// sample says first that its numbers are a sample.
PageAnswer number_search_page(const QueryParams& params, const Stock& stock);

// Any path the service does not know.
PageAnswer not_found_page(std::string_view path);

// Any other refusal that has no page of its own (a method the service does not take, a
// malformed request, a request too slow or too large): the status and a short page saying so,
// quoting the path when there is one.
PageAnswer error_page(int status, std::string_view path);

// 503: the service has as many connections open as it takes.
PageAnswer busy_page();

}  // namespace quavik
