/*
 * Builds every HTML page the service answers with: the "/num.php" result page, a 400 page that
 * lists what each query key takes, and pages for 404, other refused statuses and 503.
 * number_search_page sends the query to checked_search. That function reads province, city,
 * pattern and the optional page in that order and stops at the first fault with a message. A fault
 * goes to bad_request. A complete Search goes to result_page, which asks the Stock for one page of
 * entries and renders the header, the pattern links, the paging link and the number cards. Every
 * page is wrapped by page(), which adds the shared inline stylesheet and the compatibility meta
 * tag.
 */
#include "pages.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "reference/reference_tables.h"
#include "search/search_request.h"
#include "stock.h"
#include "text/characters.h"
#include "text/text.h"

namespace quavik {

namespace {

// What each key of "/num.php" takes, in the order they are checked.
struct QueryKey {
    // The query parameter name, matched exactly against the keys of QueryParams.
    std::string_view key;
    // Shown in the table of the 400 page and appended to the messages about this key.
    std::string_view meaning;
};

// clang-format off
constexpr QueryKey kProvinceKey = {"shengfenid", "省份ID，两位数字，不以 0 开头，例如 10"  };
constexpr QueryKey kCityKey     = {"shiquid",    "市区ID，三位数字，不以 0 开头，例如 101" };
constexpr QueryKey kPatternKey  = {"lh",         "靓号类型（大写），例如 AAAA"             };
constexpr QueryKey kPageKey     = {"page",       "页码（可省略），从 1 起的整数，例如 2"   };
// clang-format on

constexpr std::size_t kQuotedCharacters = 32;
// Numbers on one page, as many as the program's view shows at once in two columns; "换一批"
// shows the next ones.
constexpr std::size_t kNumbersPerPage = 12;

// A search whose keys were all checked.
struct Search {
    // Points at the table entry returned by find_province.
    const Province* province;
    // Already checked to belong to `province`.
    const City* city;
    std::string_view pattern;  // one of kPatternTypes
    std::size_t page;          // 1-based, as asked; the stock wraps it round
};

// The first thing under the heading of a result page: the numbers are made up, and a person must
// not take them for numbers a carrier has on offer.
constexpr std::string_view kSampleNotice =
    "<p class=\"notice\"><strong>样例数据：</strong>本页号码是为演示生成的样例，"
    "不是运营商的实时库存，不能据此选号办理。</p>\n";

// What a refusal page adds to its status.
struct StatusReason {
    int status;
    std::string_view text;
};

// clang-format off
constexpr StatusReason kStatusReasons[] = {
    {400, "请求格式有误"},
    {405, "本服务只接受 GET 和 HEAD 请求"},
    {408, "请求没有在限定时间内发完"},
    {413, "请求正文过长，本服务不接受请求正文"},
    {414, "请求地址过长"},
    {431, "请求头过长"},
};
// clang-format on

// The pages lay out without grid, flexbox or custom properties, which the Windows browser
// control does not have: the number list is a row of floats, each card a one-row table (so the
// number and its price share a baseline); media queries give wider views more columns, about
// one per 220 pixels as a grid with cells of at least 210 pixels and 10-pixel gaps would.
constexpr std::string_view kStyle = R"css(
  header, main, nav, footer { display: block; }
  body { margin: 0; font-family: "Noto Sans CJK SC", "Microsoft YaHei", sans-serif;
         background: #f4f6fa; color: #1f2933; }
  header { background: #e03e3a; background: linear-gradient(135deg, #d7263d, #f46036);
           color: #fff; padding: 18px 24px; }
  header h1 { margin: 0 0 6px; font-size: 22px; }
  header p { margin: 0; opacity: .9; font-size: 14px; }
  main { padding: 16px 24px; }
  nav { margin-bottom: 14px; font-size: 13px; }
  nav a, nav span { display: inline-block; margin: 0 6px 6px 0; padding: 3px 10px;
                    border-radius: 12px; background: #e4e8f0; color: #334; text-decoration: none; }
  nav span { background: #d7263d; color: #fff; }
  ul.numbers { list-style: none; margin: 0 -10px -10px 0; padding: 0; }
  ul.numbers:after { content: ""; display: block; clear: both; }
  ul.numbers li { float: left; width: 50%; padding: 0 10px 10px 0; box-sizing: border-box; }
  @media (max-width: 487px) { ul.numbers li { width: 100%; } }
  @media (min-width: 720px) { ul.numbers li { width: 33.333%; } }
  @media (min-width: 940px) { ul.numbers li { width: 25%; } }
  @media (min-width: 1160px) { ul.numbers li { width: 20%; } }
  .card { display: table; width: 100%; background: #fff; border-radius: 8px;
          box-shadow: 0 1px 3px rgba(0,0,0,.12); }
  .card .num, .card .price { display: table-cell; vertical-align: baseline; padding: 10px 0; }
  .card .num { padding-left: 14px; }
  .card .price { padding-right: 14px; text-align: right; white-space: nowrap; }
  .num { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 19px;
         letter-spacing: 1px; }
  b.hit { color: #d7263d; }
  .price { color: #f46036; font-size: 14px; }
  .note { display: block; margin-top: 2px; color: #7b8794; font-family: "Noto Sans CJK SC",
          "Microsoft YaHei", sans-serif; font-size: 12px; letter-spacing: 0; }
  p.pages { margin: 0 0 12px; font-size: 14px; }
  p.pages a { margin-left: 8px; color: #d7263d; }
  p.empty a { margin-left: 6px; color: #d7263d; }
  .notice { background: #fff4d6; border: 1px solid #f0c36d; color: #5c4400; padding: 8px 12px;
            margin-bottom: 14px; border-radius: 4px; font-size: 14px; }
  .error { background: #fff; border-left: 4px solid #d7263d; padding: 12px 16px;
           border-radius: 4px; }
  table { border-collapse: collapse; margin-top: 14px; background: #fff; }
  td, th { border: 1px solid #d9dee8; padding: 6px 10px; font-size: 14px; text-align: left; }
  code { font-family: "DejaVu Sans Mono", Consolas, monospace; }
  footer { padding: 12px 24px 20px; color: #7b8794; font-size: 12px; }
)css";

// A value from the request as a page may show it; not yet escaped.
std::string quote_value(std::string_view value) {
    // The output is cut to kQuotedCharacters by quote_for_display but is not escaped, so every
    // caller must pass it through html_escape before it reaches HTML.
    return quote_for_display(value, kQuotedCharacters);
}

// Only `title` is escaped here. `header_html` and `body_html` go in as they are, so any request
// text inside them must already be escaped. The stylesheet is inlined, so a page needs no second
// request.
std::string page(std::string_view title, std::string_view header_html, std::string_view body_html) {
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n";
    html += "<meta http-equiv=\"" + std::string(kCompatibilityHeader) + "\" content=\"" +
            std::string(kCompatibilityValue) + "\">\n";
    html += "<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + html_escape(title) + "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<header>\n";
    html += header_html;
    html += "</header>\n<main>\n";
    html += body_html;
    html += "</main>\n<footer>本地选号服务</footer>\n</body>\n</html>\n";
    return html;
}

// Answers 400 and shows the escaped message twice, in the header and in the error paragraph. The
// table lists the four keys in the order checked_search checks them.
PageAnswer bad_request(const std::string& message) {
    std::string body = "<p class=\"error\">" + html_escape(message) + "</p>\n";
    body += "<table>\n<tr><th>参数</th><th>应为</th></tr>\n";
    for (const QueryKey& key : {kProvinceKey, kCityKey, kPatternKey, kPageKey}) {
        body += "<tr><td><code>" + std::string(key.key) + "</code></td><td>" +
                html_escape(key.meaning) + "</td></tr>\n";
    }
    // The example link is written with &amp; because it sits inside an HTML attribute and element
    // text.
    body +=
        "</table>\n<p>例如 <a href=\"/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AAAA\">"
        "<code>/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AAAA</code></a></p>\n";
    return {400, page("请求参数有误",
                      "<h1>请求参数有误</h1>\n<p>" + html_escape(message) + "</p>\n", body)};
}

// The one value of `key`, or the message of a 400 page in `*error`.
std::optional<std::string> single_value(const QueryParams& params, const QueryKey& key,
                                        std::string* error) {
    // Repeats are counted instead of taking the first one, so an ambiguous query is refused. For
    // example, "lh=AAAA&lh=ABAB" gives count 2 and the message "参数 lh 出现了 2 次…".
    const auto [first, last] = params.equal_range(std::string(key.key));
    const auto count = std::distance(first, last);
    if (count == 0) {
        *error = "缺少参数 " + std::string(key.key) + "：应为" + std::string(key.meaning);
        return std::nullopt;
    }
    if (count > 1) {
        *error = "参数 " + std::string(key.key) + " 出现了 " + std::to_string(count) +
                 " 次：只能给一次，应为" + std::string(key.meaning);
        return std::nullopt;
    }
    // A key given as "lh=" is present but empty. It gets its own message instead of going on to
    // the format checks.
    if (first->second.empty()) {
        *error = "参数 " + std::string(key.key) + " 为空：应为" + std::string(key.meaning);
        return std::nullopt;
    }
    return first->second;
}

std::string invalid(const QueryKey& key, std::string_view why) {
    return "参数 " + std::string(key.key) + " 无效：" + std::string(why);
}

// The bad value passes through quote_value, so a long value is cut before it reaches the message.
// bad_request escapes the whole message later.
std::string malformed(const QueryKey& key, std::string_view value, std::string_view what) {
    return invalid(key, "“" + quote_value(value) + "”不是" + std::string(what) + "，应为" +
                            std::string(key.meaning));
}

// For example, id 10 gives "10（" followed by the province's region and "）".
std::string province_with_region(const Province& province) {
    return std::to_string(province.id) + "（" + std::string(province.region) + "）";
}

// Returns an href already escaped for an attribute, with the type percent-encoded. Page 1 leaves
// out the page key. For example, (10, 101, "AAAA", 2) gives
// "/num.php?shengfenid=10&amp;shiquid=101&amp;lh=AAAA&amp;page=2".
std::string search_link(int province, int city, std::string_view type, std::size_t page = 1) {
    return "/num.php?shengfenid=" + std::to_string(province) +
           "&amp;shiquid=" + std::to_string(city) + "&amp;lh=" + percent_encode(type) +
           (page > 1 ? "&amp;page=" + std::to_string(page) : std::string());
}

// "¥1880", "¥99.50".
std::string price_text(std::uint32_t fen) {
    // `fen` is hundredths of a yuan. The cents are printed as two separate digits to keep a
    // leading zero. For example, 9950 gives "¥99" then ".5" and "0", so "¥99.50". 905 gives
    // "¥9.05", and 188000 gives "¥1880" with no decimals.
    std::string text = "¥" + std::to_string(fen / 100);
    if (fen % 100 != 0) {
        text += "." + std::to_string(fen % 100 / 10) + std::to_string(fen % 10);
    }
    return text;
}

// The stock's numbers: the last digits, as many as the type has letters, are the pattern.
std::string number_cards(const Stock& stock, std::span<const std::uint32_t> entries,
                         std::size_t hit_digits) {
    std::string html = "<ul class=\"numbers\">\n";
    for (std::uint32_t index : entries) {
        // `entries` holds indices into stock.entries(), not the entries themselves.
        const StockEntry& entry = stock.entries()[index];
        std::string number = std::to_string(entry.number);
        // min() keeps substr in range when the pattern is longer than the number. For example, an
        // 11-digit number with hit_digits 4 splits at 7: seven plain digits, then the last four in
        // bold.
        const std::size_t split = number.size() - std::min(hit_digits, number.size());
        html += "<li><span class=\"card\"><span class=\"num\">" + number.substr(0, split) +
                "<b class=\"hit\">" + number.substr(split) + "</b>";
        // The note is shown only when it is non-empty, and it is escaped because it comes from the
        // stock.
        if (const std::string_view note = stock.note(entry); !note.empty()) {
            html += "<span class=\"note\">" + html_escape(note) + "</span>";
        }
        html +=
            "</span><span class=\"price\">" + price_text(entry.price_fen) + "</span></span></li>\n";
    }
    return html + "</ul>\n";
}

// No number of the type: said in words, with the types the city does have.
std::string no_numbers(const Stock& stock, const Search& search) {
    std::string html = "<p class=\"empty\">" + html_escape(search.city->name) + "暂无 " +
                       std::string(search.pattern) + " 类型的号码。";
    // city_types returns a PatternSet that has_pattern tests by the index into kPatternTypes. A
    // value of 0 means the city has no number of any type.
    const PatternSet types = stock.city_types(search.city->id);
    if (types == 0) {
        return html + "该地区目前没有任何号码。</p>\n";
    }
    html += "该地区有号码的类型：";
    // Each type the city has becomes a link to page 1 of that type, listed in kPatternTypes order.
    for (std::size_t i = 0; i < kPatternTypes.size(); ++i) {
        if (has_pattern(types, static_cast<int>(i))) {
            html += " <a href=\"" +
                    search_link(search.province->id, search.city->id, kPatternTypes[i]) + "\">" +
                    std::string(kPatternTypes[i]) + "</a>";
        }
    }
    return html + "</p>\n";
}

// The search a query asks for, or nothing with the message of its 400 page in `*error`.
std::optional<Search> checked_search(const QueryParams& params, std::string* message) {
    std::string error;
    // Each failure path goes through this lambda, which moves the text into `*message` and returns
    // no Search.
    const auto refuse = [message](std::string text) -> std::optional<Search> {
        *message = std::move(text);
        return std::nullopt;
    };
    // The province is checked fully, including that it exists, before the city is read. So a query
    // with a bad province and no city reports only the province.
    const std::optional<std::string> province_text = single_value(params, kProvinceKey, &error);
    if (!province_text) {
        return refuse(error);
    }
    // A value that cannot be parsed is reported as malformed, quoting the value. A value that
    // parses but names no province is reported as not existing.
    const std::optional<int> province_id = parse_province_id(*province_text);
    if (!province_id) {
        return refuse(malformed(kProvinceKey, *province_text, "省份ID"));
    }
    const Province* province = find_province(*province_id);
    if (province == nullptr) {
        return refuse(invalid(kProvinceKey, "省份ID " + *province_text + " 不存在"));
    }

    const std::optional<std::string> city_text = single_value(params, kCityKey, &error);
    if (!city_text) {
        return refuse(error);
    }
    const std::optional<int> city_id = parse_city_id(*city_text);
    if (!city_id) {
        return refuse(malformed(kCityKey, *city_text, "市区ID"));
    }
    const Province* owner = nullptr;
    // find_city also reports the owning province through `owner`. Both results are needed for the
    // ownership check below.
    const City* city = find_city(*city_id, &owner);
    if (city == nullptr || owner == nullptr) {
        return refuse(invalid(kCityKey, "市区ID " + *city_text + " 不存在"));
    }
    // The city must belong to the province asked for. A city of another province is refused with a
    // message naming the owner's region and the asked province with its region.
    if (owner->id != province->id) {
        return refuse(invalid(kCityKey, "市区ID " + *city_text + " 属于" +
                                            std::string(owner->region) + "，不属于省份ID " +
                                            province_with_region(*province)));
    }

    const std::optional<std::string> type = single_value(params, kPatternKey, &error);
    if (!type) {
        return refuse(error);
    }
    std::string_view pattern;
    // The match is exact and case-sensitive, so "aaaa" is refused. `pattern` is set to the
    // kPatternTypes element, not to `*type`. This keeps the string_view in Search pointing at the
    // table, because the local `type` is destroyed when this function returns.
    for (std::string_view known : kPatternTypes) {
        if (*type == known) {
            pattern = known;
        }
    }
    if (pattern.empty()) {
        // Builds the list of every known type, separated by commas, for the refusal message.
        std::string list;
        for (std::string_view known : kPatternTypes) {
            list += list.empty() ? "" : ",";
            list += known;
        }
        return refuse(
            invalid(kPatternKey, "“" + quote_value(*type) + "”不是靓号类型，可用的类型：" + list));
    }

    std::size_t page = 1;
    // The page key is optional: when it is absent the page stays 1. Once present, single_value
    // refuses it if it is empty or repeated.
    if (params.count(std::string(kPageKey.key)) > 0) {
        const std::optional<std::string> page_text = single_value(params, kPageKey, &error);
        if (!page_text) {
            return refuse(error);
        }
        // Only 1 to 6 decimal digits with no leading zero are accepted, so stoul always gets at
        // most 999999 and cannot throw. For example, "02" and "1000000" are refused.
        if (page_text->size() > 6 || !all_decimal_digits(*page_text) || *page_text == "0" ||
            page_text->starts_with('0')) {
            return refuse(malformed(kPageKey, *page_text, "页码"));
        }
        page = static_cast<std::size_t>(std::stoul(*page_text));
    }
    return Search{province, city, pattern, page};
}

// stock.page takes the city, the pattern's index, the asked page and 12 per page. It returns the
// total, the page count, the page actually shown (wrapped by the stock) and that page's entry
// indices.
PageAnswer result_page(const Search& search, const Stock& stock) {
    const Province& province = *search.province;
    const City& city = *search.city;
    const StockPage found =
        stock.page(city.id, pattern_type_index(search.pattern), search.page, kNumbersPerPage);
    const std::string place = std::string(province.region) + " · " + std::string(city.name);
    std::string header =
        "<h1>" + html_escape(place) + "</h1>\n<p>靓号类型 <strong>" + std::string(search.pattern) +
        "</strong>，共 " + std::to_string(found.total) + " 个号码可选（省份ID " +
        std::to_string(province.id) + "，市区ID " + std::to_string(city.id) + "）</p>\n";

    // When the stock is sample data, the notice comes before everything else in the body.
    std::string body(stock.is_sample() ? kSampleNotice : "");
    body += "<nav>";
    // The current type is a plain span, styled as selected. Every other type links to page 1 of
    // that type in the same city.
    for (std::string_view known : kPatternTypes) {
        if (known == search.pattern) {
            body += "<span>" + std::string(known) + "</span>";
        } else {
            body += "<a href=\"" + search_link(province.id, city.id, known) + "\">" +
                    std::string(known) + "</a>";
        }
    }
    body += "</nav>\n";
    if (found.total == 0) {
        body += no_numbers(stock, search);
    } else {
        // The "换一批" link appears only when there is more than one page, and it wraps around. For
        // example, with 3 pages, page 1 links to 2, page 2 to 3, and page 3 to 1.
        if (found.pages > 1) {
            body +=
                "<p class=\"pages\">第 " + std::to_string(found.page) + " / " +
                std::to_string(found.pages) + " 批 <a href=\"" +
                search_link(province.id, city.id, search.pattern, found.page % found.pages + 1) +
                "\">换一批</a></p>\n";
        }
        // The highlighted digit count equals the pattern's length. For example, "AAAA" marks the
        // last 4 digits.
        body += number_cards(stock, found.entries, search.pattern.size());
    }
    const std::string title = std::string(province.region) + " " + std::string(city.name) + " - " +
                              std::string(search.pattern) + " 靓号";
    return {200, page(title, header, body)};
}
}  // namespace

// Answers 400 with the first fault the query has, or 200 with the result page.
PageAnswer number_search_page(const QueryParams& params, const Stock& stock) {
    std::string message;
    const std::optional<Search> search = checked_search(params, &message);
    if (!search) {
        return bad_request(message);
    }
    return result_page(*search, stock);
}

// The path is cut by quote_value and escaped inside the message. The body links to an example
// search and to "/tazep".
PageAnswer not_found_page(std::string_view path) {
    const std::string message = "找不到页面 " + quote_value(path);
    return {404,
            page("找不到页面", "<h1>找不到页面</h1>\n",
                 "<p class=\"error\">" + html_escape(message) +
                     "</p>\n<p>本服务提供 <a href=\"/num.php?shengfenid=10&amp;shiquid=101&amp;"
                     "lh=AAAA\"><code>/num.php</code></a> 和 <a href=\"/tazep\"><code>"
                     "/tazep</code></a>。</p>\n")};
}

// 404 goes to not_found_page. Any other status is answered as given, with its reason text appended
// when kStatusReasons lists it. For example, 405 with path "/x" gives "无法处理对 /x 的请求（HTTP
// 405）：本服务只接受 GET 和 HEAD 请求". An unlisted status gets only its code.
PageAnswer error_page(int status, std::string_view path) {
    if (status == 404) {
        return not_found_page(path);
    }
    // An empty path gives the generic wording without quoting anything.
    std::string message = path.empty() ? std::string("无法处理该请求")
                                       : "无法处理对 " + quote_value(path) + " 的请求";
    message += "（HTTP " + std::to_string(status) + "）";
    for (const StatusReason& reason : kStatusReasons) {
        if (reason.status == status) {
            message += "：" + std::string(reason.text);
        }
    }
    return {status, page("无法处理请求", "<h1>无法处理请求</h1>\n",
                         "<p class=\"error\">" + html_escape(message) + "</p>\n")};
}

// Answers 503 with a fixed page that asks the client to try again later.
PageAnswer busy_page() {
    return {503, page("服务器忙", "<h1>服务器忙</h1>\n",
                      "<p class=\"error\">同时连接的客户端太多，请稍后再试。</p>\n")};
}

}  // namespace quavik
