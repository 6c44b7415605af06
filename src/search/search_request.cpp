/*
 * Checks the three typed search values and turns them into either a SearchRequest or a
 * SearchRefusal that names a box and carries a message. validate_search_input trims each value,
 * parses the IDs at fixed widths and looks them up in the reference tables. It builds every
 * message from the InputBox constants of the box concerned. The pattern is capitalised and matched
 * against kPatternTypes. The checks run top to bottom and stop at the first failure, so a later
 * box is examined only once the earlier ones pass. percent_encode and build_search_url form the
 * address from accepted values.
 */
#include "search/search_request.h"

#include <array>
#include <cstddef>

#include "reference/reference_tables.h"
#include "text/characters.h"
#include "text/text.h"

namespace quavik {

namespace {

// The three input boxes, top to bottom.
struct InputBox {
    SearchField field;
    std::string_view label;    // the caption of the label beside it
    std::string_view meaning;  // what the box takes
    std::string_view example;
};

// clang-format off
constexpr InputBox kProvinceBox = {SearchField::Province, "省份id",   "省份ID",   "10"  };
constexpr InputBox kCityBox     = {SearchField::City,     "市区id",   "市区ID",   "101" };
constexpr InputBox kPatternBox  = {SearchField::Pattern,  "靓号类型", "靓号类型", "AAAA"};
// clang-format on

// How much of a typed value a message quotes, in characters.
constexpr std::size_t kQuotedCharacters = 16;

// Spaces that may surround a typed or pasted value.
constexpr std::array<std::string_view, 5> kSurroundingSpaces = {" ", "\t", "\r", "\n", "　"};

std::string_view trim_typed_spaces(std::string_view text) {
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::string_view space : kSurroundingSpaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// A typed value as a message may show it.
std::string quote_input(std::string_view value) {
    return quote_for_display(value, kQuotedCharacters);
}

// Letters a-z into capitals, character by character, so the second byte of a double-byte
// character is never touched.
std::string ascii_upper(std::string_view text) {
    std::string upper;
    upper.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t length = character_length(text, position);
        // Only single-byte characters are folded; a GBK trail byte that happens to lie in a..z has
        // length 2 and is copied unchanged.
        if (length == 1 && text[position] >= 'a' && text[position] <= 'z') {
            upper += static_cast<char>(text[position] - 'a' + 'A');
        } else {
            upper.append(text.substr(position, length));
        }
        position += length;
    }
    return upper;
}

std::optional<int> parse_fixed_width_id(std::string_view text, std::size_t digits) {
    // The size test comes first, so front() only runs on a value of 2 or 3 bytes. "+10" or "1"
    // fail on length, "05" fails on its leading zero, and the result is at most 999.
    if (text.size() != digits || text.front() == '0' || !all_decimal_digits(text)) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

SearchRefusal refuse(const InputBox& box, std::string message) {
    return SearchRefusal{box.field, std::move(message)};
}

SearchRefusal empty_box(const InputBox& box) {
    return refuse(box, "请在“" + std::string(box.label) + "”框中输入" + std::string(box.meaning) +
                           "，例如 " + std::string(box.example) + "。");
}

// The refusal of an ID that is not written as the reference text writes IDs.
SearchRefusal malformed_id(const InputBox& box, std::string_view value,
                           std::string_view digit_count) {
    const std::string start = "“" + std::string(box.label) + "”框中的“" + quote_input(value) + "”";
    const std::string rule = std::string(box.meaning) + "是" + std::string(digit_count);
    // A value with any non-digit, such as "1a", gets the half-width-digits message. All-digit
    // values of the wrong length or with a leading zero, such as "101" in the province box, get
    // the second message.
    if (!all_decimal_digits(value)) {
        return refuse(box, start + "含有数字以外的字符。" + rule + "位半角数字，例如 " +
                               std::string(box.example) + "。");
    }
    return refuse(box, start + "不是" + std::string(box.meaning) + "：" + rule +
                           "位数字，不以 0 开头，例如 " + std::string(box.example) + "。");
}

std::string pattern_type_list() {
    std::string list;
    for (std::string_view type : kPatternTypes) {
        if (!list.empty()) {
            // Commas go only between types, giving "AAAAA,AAAA,…,ABAB".
            list += ',';
        }
        list += type;
    }
    return list;
}

// "10（内蒙古地区）"
std::string province_with_region(const Province& province) {
    return std::to_string(province.id) + "（" + std::string(province.region) + "）";
}

}  // namespace

std::string percent_encode(std::string_view value) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte is judged on its own, so a two-byte GBK character becomes two escapes.
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            // The high and low nibbles pick the hex digits: 0x20 gives "%20", 0xE5 gives "%E5".
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string build_search_url(std::string_view host, std::string_view province,
                             std::string_view city, std::string_view pattern) {
    // The host is inserted unencoded, while every value is encoded.
    return "http://" + std::string(host) + "/num.php?shengfenid=" + percent_encode(province) +
           "&shiquid=" + percent_encode(city) + "&lh=" + percent_encode(pattern);
}

std::optional<int> parse_province_id(std::string_view text) {
    return parse_fixed_width_id(text, 2);
}

std::optional<int> parse_city_id(std::string_view text) {
    return parse_fixed_width_id(text, 3);
}

SearchInputCheck validate_search_input(std::string_view raw_province, std::string_view raw_city,
                                       std::string_view raw_pattern) {
    const std::string_view province_text = trim_typed_spaces(raw_province);
    if (province_text.empty()) {
        return empty_box(kProvinceBox);
    }
    const std::optional<int> province_id = parse_province_id(province_text);
    if (!province_id) {
        return malformed_id(kProvinceBox, province_text, "两");
    }
    // The format is checked before existence, so "1a" and "99" get different messages.
    const Province* province = find_province(*province_id);
    if (province == nullptr) {
        return refuse(kProvinceBox, "省份ID " + std::string(province_text) +
                                        " 不存在。请在参考文本中查找省份ID，例如 10。");
    }

    const std::string_view city_text = trim_typed_spaces(raw_city);
    if (city_text.empty()) {
        return empty_box(kCityBox);
    }
    const std::optional<int> city_id = parse_city_id(city_text);
    if (!city_id) {
        return malformed_id(kCityBox, city_text, "三");
    }
    const Province* owner = nullptr;
    // A city found without an owning province is refused as non-existent too.
    if (find_city(*city_id, &owner) == nullptr || owner == nullptr) {
        return refuse(kCityBox, "市区ID " + std::string(city_text) +
                                    " 不存在。请在参考文本中省份ID " +
                                    province_with_region(*province) + "下面查找市区ID。");
    }
    // A city that exists under another province is refused, and the message names the region it
    // belongs to.
    if (owner->id != province->id) {
        return refuse(kCityBox, "市区ID " + std::string(city_text) + " 属于" +
                                    std::string(owner->region) + "，不属于省份ID " +
                                    province_with_region(*province) +
                                    "。请在参考文本中该省份下面查找市区ID。");
    }

    const std::string_view pattern_text = trim_typed_spaces(raw_pattern);
    if (pattern_text.empty()) {
        return empty_box(kPatternBox);
    }
    // The refusal below quotes the value as typed, not the capitalised form.
    std::string pattern = ascii_upper(pattern_text);
    bool known = false;
    for (std::string_view type : kPatternTypes) {
        // Once a match is found, known stays true for the rest of the loop.
        known = known || pattern == type;
    }
    if (!known) {
        return refuse(kPatternBox, "“靓号类型”框中的“" + quote_input(pattern_text) +
                                       "”不是靓号类型。靓号类型只能输入：" + pattern_type_list() +
                                       "。");
    }

    // The IDs are kept as the trimmed text rather than the parsed ints. Having parsed, that text
    // is already the canonical digits.
    return SearchRequest{std::string(province_text), std::string(city_text), std::move(pattern)};
}

}  // namespace quavik
