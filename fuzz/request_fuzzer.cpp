// The service's reading of a request over arbitrary bytes, taken as a client sends them: the head
// (its bound, the bytes kept, where it ends), fed whole and cut into pieces, must come out the
// same; then the request line's method and target, the path and the query, the pairs of the
// query, the Content-Length values of the header fields, the search page or error page made from
// them, and the log line.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "pages.h"
#include "requests.h"
#include "stock_reader.h"
#include "text/text.h"

namespace {

using namespace quavik;
using fuzz::require;

// The service's bound on a head (ConnectionLimits::head_bytes).
constexpr std::size_t kHeadBytes = 16 * 1024;

// A stock with numbers of several types in two cities and notes a page must escape.
const Stock& test_stock() {
    static const std::shared_ptr<const Stock> stock =
        read_stock(
            "number,province,city,price,note\n"
            "13812348888,10,101,1880,\"<b>&\"\"x\"\"</b>\"\n"
            "13812341234,10,101,99.50,'onload=x\n"
            "13900001111,10,101,0,\n"
            "13912345678,10,102,5,\xE5\x90\xAB\xE8\xAF\x9D\xE8\xB4\xB9\n"
            "15011112222,10,102,12,\n",
            false)
            .stock;
    require(stock != nullptr, "the test stock does not load");
    return *stock;
}

const Stock& sample_stock() {
    static const std::shared_ptr<const Stock> stock =
        read_stock("number,province,city,price\n13800000000,10,101,1\n", true).stock;
    require(stock != nullptr, "the sample stock does not load");
    return *stock;
}

struct HeadResult {
    bool past_bound;
    bool complete;
    bool line_complete;
    std::string start;
    std::size_t bytes;
    std::size_t end;  // where the head ended in the input, when it did
};

HeadResult summary(const RequestHead& head, std::size_t end) {
    return {head.past_bound(),         head.complete(), head.line_complete(),
            std::string(head.start()), head.bytes(),    end};
}

bool operator==(const HeadResult& a, const HeadResult& b) {
    return a.past_bound == b.past_bound && a.complete == b.complete &&
           a.line_complete == b.line_complete && a.start == b.start && a.bytes == b.bytes &&
           a.end == b.end;
}

// Feeds `input` as a connection hands it over: a piece at a time (sizes from `sizes`, cycled),
// the rest of a piece again after the head has ended in it.
HeadResult feed(std::string_view input, std::size_t bound, std::string_view sizes) {
    RequestHead head(bound);
    std::size_t at = 0;
    std::size_t end = std::string_view::npos;
    for (std::size_t piece = 0; at < input.size(); ++piece) {
        const std::size_t size =
            sizes.empty() ? input.size()
                          : 1 + static_cast<unsigned char>(sizes[piece % sizes.size()]) % 64;
        std::string_view chunk = input.substr(at, size);
        while (!chunk.empty()) {
            const bool was_complete = head.complete();
            const std::size_t taken = head.take(chunk);
            if (taken == RequestHead::kPastBound) {
                require(head.past_bound(), "kPastBound without past_bound()");
                require(head.take("x") == RequestHead::kPastBound, "a cut head reads on");
                return summary(head, end);
            }
            require(taken > 0 && taken <= chunk.size(), "take() hands on nothing or too much");
            require(was_complete || taken == chunk.size() || head.complete(),
                    "take() stops short before the head is complete");
            at += taken;
            if (!was_complete && head.complete()) {
                end = at;
            }
            chunk.remove_prefix(taken);
        }
    }
    return summary(head, end);
}

void check_head(std::string_view input, const HeadResult& head, std::size_t bound) {
    require(head.start.size() <= RequestHead::kRecordedBytes, "too many bytes recorded");
    require(input.starts_with(head.start), "the recorded bytes are not the request's first");
    if (head.past_bound) {
        require(head.bytes == bound + 1 && input.size() > bound && !head.complete,
                "a head cut at the wrong place");
    } else if (head.complete) {
        require(head.bytes == head.end, "the head's bytes are not those up to its end");
    } else {
        require(head.bytes == input.size(), "bytes of an open head lost");
    }
    // What was looked at: the head up to its end or its bound.
    const std::string_view scanned = input.substr(0, std::min(head.bytes, bound));
    require(head.start.size() == std::min(scanned.size(), RequestHead::kRecordedBytes),
            "the recorded bytes are not all the first ones");
    require(head.line_complete == (scanned.find('\n') != std::string_view::npos),
            "the request line is said whole or not wrongly");
    // The head ends at its first line of nothing but CRs, and only there.
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        if (scanned[i] != '\n') {
            continue;
        }
        const std::string_view line = scanned.substr(line_start, i - line_start);
        const bool empty = line.find_first_not_of('\r') == std::string_view::npos;
        require(empty == (head.complete && i + 1 == head.end), "the head ends at the wrong line");
        line_start = i + 1;
    }
}

void check_content_lengths(std::string_view head) {
    std::size_t line_end = head.find('\n');
    while (line_end != std::string_view::npos) {
        const std::size_t next = head.find('\n', line_end + 1);
        const std::string_view line =
            head.substr(line_end + 1, next == std::string_view::npos ? next : next - line_end - 1);
        line_end = next;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view value = line.substr(colon + 1);
        const std::string_view digits = trim_spaces(value);
        const bool plain = !digits.empty() && digits.size() <= 19 && all_decimal_digits(digits);
        const std::optional<std::uint64_t> length = parse_content_length(value);
        require(length.has_value() == plain, "a Content-Length taken or refused wrongly");
        if (length) {
            const std::size_t nonzero = digits.find_first_not_of('0');
            const std::string_view significant =
                nonzero == std::string_view::npos ? "0" : digits.substr(nonzero);
            require(std::to_string(*length) == significant, "a Content-Length read wrongly");
        }
    }
}

void check_query(std::string_view target) {
    const std::string path = path_of_target(target);
    const std::string_view raw_path = target.substr(0, target.find('?'));
    require(path.size() <= raw_path.size(), "a decoded path grew");
    if (raw_path.find('%') == std::string_view::npos) {
        require(path == raw_path, "a path without escapes changed");
    }
    const std::string_view query = query_of_target(target);
    require(target.ends_with(query), "the query is not the end of the target");
    require(query.empty() || target[target.size() - query.size() - 1] == '?',
            "the query does not follow a '?'");
    require(raw_path.size() + (query.empty() ? 0 : query.size() + 1) <= target.size(),
            "path and query overlap");

    const QueryParams params = parse_query(query);
    std::size_t parts = 1;
    for (const char c : query) {
        parts += c == '&';
    }
    require(params.size() <= parts, "more pairs than parts of the query");
    for (const auto& [key, value] : params) {
        require(!key.empty(), "a pair without a key");
        require(key.size() + value.size() <= query.size(), "a pair longer than the query");
    }

    for (const Stock* stock : {&test_stock(), &sample_stock()}) {
        const PageAnswer answer = number_search_page(params, *stock);
        require(answer.status == 200 || answer.status == 400,
                "a search answered neither 200 nor 400");
        fuzz::check_page(answer.html);
        const bool notice = answer.html.find("<p class=\"notice\">") != std::string::npos;
        require(notice == (answer.status == 200 && stock->is_sample()),
                "the sample notice shown wrongly");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The head, whole and in pieces, at the service's bound and at a small one.
    const std::size_t small_bound = size == 0 ? 1 : 1 + data[0] % 200;
    for (const std::size_t bound : {kHeadBytes, small_bound}) {
        const HeadResult whole = feed(input, bound, {});
        check_head(input, whole, bound);
        require(feed(input, bound, input) == whole, "a head read in pieces differs");
        require(feed(input, bound, std::string_view("\0", 1)) == whole,
                "a head read a byte at a time differs");
    }
    RequestHead head(kHeadBytes);
    const std::size_t taken = head.take(input);
    const std::string_view head_bytes =
        taken == RequestHead::kPastBound ? input.substr(0, kHeadBytes) : input.substr(0, taken);

    // The request line as the log and the error page read it.
    const RequestLineStart start = request_line_start(head.start());
    require(start.method.find_first_of(" \r\n") == std::string::npos, "a method holds a space");
    require(start.target.find_first_of(" \r\n") == std::string::npos, "a target holds a space");
    require(head.start().starts_with(start.method), "the method is not the request's start");
    require(start.target.empty() ||
                head.start().substr(start.method.size()).starts_with(" " + start.target),
            "the target does not follow the method");
    require(is_method_served(start.method) == (start.method == "GET" || start.method == "HEAD"),
            "a method served wrongly");

    const std::string line = log_line(start.method, start.target, 400);
    require(fuzz::is_safe_line(line), "a log line shows bytes a terminal would act on");
    require(line.size() <= (16 + 200) * 4 + 16, "a log line is not bounded");

    check_content_lengths(head_bytes);
    check_query(start.target);

    static constexpr int kStatuses[] = {400, 404, 405, 408, 413, 414, 431};
    const int status = kStatuses[size % std::size(kStatuses)];
    const PageAnswer error = error_page(status, path_of_target(start.target));
    require(error.status == status, "an error page with another status");
    fuzz::check_page(error.html);
    return 0;
}
