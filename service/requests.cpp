/*
 * Reads what the service needs from a request before any page is made. It checks the method and
 * Content-Length, percent-decodes the path and the query, splits the query into pairs, and
 * recovers the method and target from the start of a request that may have been cut. One target
 * feeds two steps: query_of_target and parse_query take the text after '?', and path_of_target
 * decodes the text before it. RequestHead keeps its count and flags across take() calls, so each
 * request needs a fresh one.
 */
#include "requests.h"

#include "text/text.h"

namespace quavik {

namespace {

constexpr std::size_t kLoggedMethodCharacters = 16;
constexpr std::size_t kLoggedTargetCharacters = 200;

// Accepts both cases and gives -1 for any other character, which percent_decode then leaves as it
// is.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool is_method_served(std::string_view method) {
    return method == "GET" || method == "HEAD";
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    value = trim_spaces(value);
    // 19 digits always fit; longer numbers are far past any limit anyway.
    if (value.empty() || value.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    // Any character that is not a digit is refused, a sign or an inner space among them ("+5" and
    // "5 5" give nothing). Nineteen nines stay below 2^64, so the sum cannot overflow.
    for (char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // i + 2 < size makes sure both digits exist. So a trailing "%4" stays "%4", "%zz" stays as
        // it is, and "%00" gives a NUL byte.
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    return decoded;
}

std::string_view query_of_target(std::string_view target) {
    const std::size_t mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

std::string path_of_target(std::string_view target) {
    // '+' stays '+' in a path: "/a%20b+c?x" gives "/a b+c".
    return percent_decode(target.substr(0, target.find('?')), false);
}

// The query is split before it is decoded, so an encoded "%26" stays inside its value. Example:
// "a=1&&=2&b" gives a="1" and b="": the empty part and the keyless "=2" are dropped, and "b" with
// no '=' gets an empty value.
QueryParams parse_query(std::string_view query) {
    QueryParams params;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view part = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const std::size_t equals = part.find('=');
        const std::string_view key = part.substr(0, equals);
        if (key.empty()) {
            continue;
        }
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1);
        params.emplace(percent_decode(key, true), percent_decode(value, true));
    }
    return params;
}

RequestLineStart request_line_start(std::string_view bytes) {
    // Only the text up to the first CR or LF counts. With no space the whole text is the method
    // and the target is empty; "GET /x HTTP/1.1" gives "GET" and "/x".
    bytes = bytes.substr(0, bytes.find_first_of("\r\n"));
    const std::size_t space = bytes.find(' ');
    if (space == std::string_view::npos) {
        return {std::string(bytes), {}};
    }
    const std::string_view rest = bytes.substr(space + 1);
    return {std::string(bytes.substr(0, space)), std::string(rest.substr(0, rest.find(' ')))};
}

// A line is counted without its CRs, so "\r\r\n" ends the head too. The first LF marks the request
// line whole. Returning i + 1 leaves the bytes after the empty line to the caller.
std::size_t RequestHead::take(std::string_view bytes) {
    if (past_bound_) {
        return kPastBound;
    }
    if (complete_) {
        return bytes.size();
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Each byte is counted before the check, so exactly max_bytes bytes pass. With a bound of
        // 4, "GET\n" is taken whole, and a fifth byte is past the bound.
        if (++bytes_ > max_bytes_) {
            past_bound_ = true;
            return kPastBound;
        }
        // Only the first kRecordedBytes are kept, however long the head grows.
        if (start_.size() < kRecordedBytes) {
            start_ += c;
        }
        if (c == '\n') {
            line_complete_ = true;
            if (line_length_ == 0) {
                complete_ = true;  // the empty line after the header fields
                return i + 1;
            }
            line_length_ = 0;
        } else if (c != '\r') {
            ++line_length_;
        }
    }
    return bytes.size();
}

std::string log_line(std::string_view method, std::string_view target, int status) {
    return quote_for_display(method, kLoggedMethodCharacters) + " " +
           quote_for_display(target, kLoggedTargetCharacters) + " " + std::to_string(status);
}

}  // namespace quavik
