#pragma once
// What the service reads from a request before any page is made: the methods and bodies it
// takes, the query, the request line as it came, and the log line. Pure, so tests can link it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages.h"

namespace quavik {

// The service answers these methods only; its endpoints take no body.
constexpr std::string_view kServedMethods = "GET, HEAD";  // as an Allow header lists them
// The largest request body the service lets through unread before it answers 413.
constexpr std::uint64_t kRequestBodyLimit = 8 * 1024;

bool is_method_served(std::string_view method);

// A Content-Length value: a plain decimal number, else nothing.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// "%XX" as the byte it stands for; a '%' without two hex digits after it stays as it is. With
// `plus_is_space`, '+' stands for a space (as in a query).
std::string percent_decode(std::string_view text, bool plus_is_space);

// The part of a request target after its first '?', empty when there is none.
std::string_view query_of_target(std::string_view target);

// The decoded path of a request target: the part before its first '?'.
std::string path_of_target(std::string_view target);

// A query ("a=1&b=2") split at every '&' and at the first '=' of each part, each side decoded.
// Every pair is kept in order, repeated ones too ("a=1&a=1" gives two), so a key given twice
// is seen whatever its values; parts without a key are dropped.
QueryParams parse_query(std::string_view query);

// The method and target at the start of a request as it was received, which may have been cut
// anywhere (a request line too long to read whole): the text before the first space, and the
// text after it up to the next space or line end.
struct RequestLineStart {
    std::string method;
    std::string target;
};
RequestLineStart request_line_start(std::string_view bytes);

// The head of one request (its request line and header fields, up to the empty line after them)
// as its bytes come in, cut anywhere: counts its bytes against a bound, keeps the first of them
// for the log and the error page, and tells when the request line, and then the head, has come
// whole. A line of nothing but CRs ends the head as an empty one does.
class RequestHead {
  public:
    // The bytes of a request kept for its log line and its error page.
    static constexpr std::size_t kRecordedBytes = 1024;
    // What take() gives when the head grows past its bound.
    static constexpr std::size_t kPastBound = static_cast<std::size_t>(-1);

    explicit RequestHead(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    // Of `bytes`, which follow those taken before, how many may be handed on: all of them, but
    // none after the empty line that ends the head (the bytes after it, the body or the next
    // request, are taken by the next call, which counts nothing); kPastBound when the head
    // grows past `max_bytes`, which it then keeps giving.
    std::size_t take(std::string_view bytes);

    bool past_bound() const { return past_bound_; }
    // Whether the request line, the first line of the request, came whole.
    bool line_complete() const { return line_complete_; }
    // Whether the head has been read to the empty line after its header fields.
    bool complete() const { return complete_; }
    // The first bytes of the request as received (at most kRecordedBytes).
    std::string_view start() const { return start_; }
    // Bytes of the head taken so far.
    std::size_t bytes() const { return bytes_; }

  private:
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    bool past_bound_ = false;
    bool complete_ = false;
    bool line_complete_ = false;
    std::size_t line_length_ = 0;  // bytes of the current line, its CRs aside
    std::string start_;
};

// One line of the request log, "METHOD TARGET STATUS", with both texts bounded and quoted for a
// terminal (control bytes, escape sequences and format characters shown as '?').
std::string log_line(std::string_view method, std::string_view target, int status);

}  // namespace quavik
