#include "stock_reader.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "reference/reference_tables.h"
#include "search/search_request.h"
#include "text/code_page.h"
#include "text/text.h"

namespace quavik {

namespace {

// clang-format off
constexpr std::string_view kRowFaultNames[] = {
    "wrong number of fields",  // kFieldCount
    "bad quoting",             // kQuoting
    "row too long",            // kTooLong
    "bad encoding",            // kEncoding
    "bad number",              // kNumber
    "unknown province",        // kProvince
    "unknown city",            // kCity
    "city of another province",// kCityOfProvince
    "bad price",               // kPrice
    "note too long",           // kNote
    "duplicate number",        // kDuplicate
};
static_assert(std::size(kRowFaultNames) == kRowFaultCount);

enum Column { kNumberColumn, kProvinceColumn, kCityColumn, kPriceColumn, kNoteColumn,
              kColumnCount };

// The names a header may give each column (UTF-8, compared after ASCII lower-casing).
struct ColumnName {
    Column column;
    std::string_view english;
    std::string_view chinese;
    bool required;
};

constexpr ColumnName kColumnNames[] = {
    {kNumberColumn,   "number",   "\xE5\x8F\xB7\xE7\xA0\x81",                   true },  // 号码
    {kProvinceColumn, "province", "\xE7\x9C\x81\xE4\xBB\xBD" "id",              true },  // 省份id
    {kCityColumn,     "city",     "\xE5\xB8\x82\xE5\x8C\xBA" "id",              true },  // 市区id
    {kPriceColumn,    "price",    "\xE4\xBB\xB7\xE6\xA0\xBC",                   true },  // 价格
    {kNoteColumn,     "note",     "\xE5\xA4\x87\xE6\xB3\xA8",                   false},  // 备注
};
// clang-format on

constexpr std::size_t kQuotedCharacters = 40;
// The most rows a stock may hold, whatever its limits say: the duplicate check packs a row's
// index into kIndexBits bits.
constexpr int kIndexBits = 22;
constexpr std::size_t kMostRows = (std::size_t{1} << kIndexBits) - 1;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at `i`, or 0 when none starts there (overlong forms,
// surrogates and code points past U+10FFFF are none).
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t* code_point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (byte(i + k) & 0x3Fu);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code_point = value;
    return length;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII are most of a stock file.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t code_point = 0;
        const std::size_t length = utf8_sequence(text, i, &code_point);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Control characters, line and paragraph separators and the invisible format characters
// (bidi controls, zero-width characters, the byte order mark) that a note must not carry
// onto a page.
bool is_hidden_character(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

// A valid UTF-8 note as a page may show it: hidden characters as '?', spaces around it
// trimmed. Sets `*characters` to its length in characters.
std::string clean_note(std::string_view text, std::size_t* characters) {
    text = trim_spaces(text);
    std::string note;
    *characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = std::max<std::size_t>(utf8_sequence(text, i, &c), 1);
        note += is_hidden_character(c) ? std::string("?") : std::string(text.substr(i, length));
        i += length;
        ++*characters;
    }
    return note;
}

std::string shown(std::string_view value) {
    std::string text = quote_for_display(value, kQuotedCharacters);
    text.insert(text.begin(), '"');
    return text += '"';
}

}  // namespace

std::string_view row_fault_name(RowFault fault) {
    return kRowFaultNames[static_cast<std::size_t>(fault)];
}

std::size_t StockLoad::rows_refused() const {
    std::size_t total = 0;
    for (std::size_t count : refused_by_fault) {
        total += count;
    }
    return total;
}

namespace {

// kField only inside the scanner: a field was read and a comma follows.
enum class RecordStatus { kRow, kQuoting, kTooLong, kEnd, kField };

// Splits CSV bytes into rows of fields, counting lines. The fields' strings are reused from row
// to row, so a large file reads without an allocation per field.
class CsvScanner {
  public:
    CsvScanner(std::string_view bytes, std::size_t row_bytes)
        : bytes_(bytes), row_bytes_(row_bytes) {}

    // The next row into (*fields)[0 .. *count); `*line` is the line where it begins. A row
    // refused for its quoting or its length is skipped to the end of its line.
    RecordStatus next(std::vector<std::string>* fields, std::size_t* count, std::size_t* line) {
        if (pos_ >= bytes_.size()) {
            return RecordStatus::kEnd;
        }
        *line = line_;
        *count = 0;
        const std::size_t start = pos_;
        while (true) {
            if (*count == fields->size()) {
                fields->emplace_back();
            }
            std::string& field = (*fields)[(*count)++];
            field.clear();
            const RecordStatus status = pos_ < bytes_.size() && bytes_[pos_] == '"'
                                            ? quoted_field(start, &field)
                                            : plain_field(start, &field);
            if (status != RecordStatus::kField) {
                return status;
            }
            ++pos_;  // the comma; another field follows
        }
    }

  private:
    // Each reads one field and what follows it: kField when a comma follows (left unread), kRow
    // at a line end (read) or at the end of the bytes.
    RecordStatus plain_field(std::size_t start, std::string* field) {
        std::size_t end = bytes_.find_first_of(",\"\r\n", pos_);
        end = end == std::string_view::npos ? bytes_.size() : end;
        if (end - start > row_bytes_) {
            pos_ = end;
            return skip_line(RecordStatus::kTooLong);
        }
        field->append(bytes_.substr(pos_, end - pos_));
        pos_ = end;
        return after_field();
    }

    RecordStatus quoted_field(std::size_t start, std::string* field) {
        ++pos_;
        while (true) {
            const std::size_t quote = bytes_.find('"', pos_);
            const std::size_t end = quote == std::string_view::npos ? bytes_.size() : quote;
            if (end - start > row_bytes_) {
                return skip_line(RecordStatus::kTooLong);
            }
            const std::string_view chunk = bytes_.substr(pos_, end - pos_);
            line_ += line_ends(chunk);
            field->append(chunk);
            pos_ = end;
            if (quote == std::string_view::npos) {
                return RecordStatus::kQuoting;  // never closed
            }
            ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
                *field += '"';
                ++pos_;
                continue;
            }
            return after_field();
        }
    }

    RecordStatus after_field() {
        if (pos_ >= bytes_.size()) {
            return RecordStatus::kRow;
        }
        const char c = bytes_[pos_];
        if (c == ',') {
            return RecordStatus::kField;
        }
        if (c == '\r' || c == '\n') {
            skip_line_end();
            return RecordStatus::kRow;
        }
        return skip_line(RecordStatus::kQuoting);  // a quote inside a field, or after one
    }

    RecordStatus skip_line(RecordStatus status) {
        const std::size_t end = bytes_.find_first_of("\r\n", pos_);
        pos_ = end == std::string_view::npos ? bytes_.size() : end;
        skip_line_end();
        return status;
    }

    // CR LF, LF or CR alone.
    void skip_line_end() {
        if (pos_ >= bytes_.size()) {
            return;
        }
        if (bytes_[pos_] == '\r') {
            ++pos_;
        }
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
            ++pos_;
        }
        ++line_;
    }

    static std::size_t line_ends(std::string_view text) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            count += text[i] == '\n' ||
                     (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        }
        return count;
    }

    std::string_view bytes_;
    std::size_t row_bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

namespace {

// Where each column stands in a row; -1 for a column the header does not name.
struct Header {
    std::array<int, kColumnCount> index{-1, -1, -1, -1, -1};
    std::size_t fields = 0;
};

// A field as UTF-8 text: GBK fields are converted; nothing when the bytes are no text.
std::optional<std::string> field_text(std::string_view raw, bool gbk) {
    if (!gbk || is_ascii(raw)) {
        return std::string(raw);
    }
    return convert_code_page(raw, kCodePageGbk, kCodePageUtf8);
}

bool is_blank_row(const std::vector<std::string>& fields, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!trim_spaces(fields[i]).empty()) {
            return false;
        }
    }
    return true;
}

// The header's columns, or nothing with the reason in load->error.
std::optional<Header> read_header(const std::vector<std::string>& fields, std::size_t count,
                                  bool gbk, StockLoad* load) {
    Header header;
    header.fields = count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name =
            lower_ascii(trim_spaces(field_text(fields[i], gbk).value_or(fields[i])));
        const auto known = std::find_if(std::begin(kColumnNames), std::end(kColumnNames),
                                        [&](const ColumnName& column) {
                                            return name == column.english || name == column.chinese;
                                        });
        if (known == std::end(kColumnNames)) {
            load->notices.push_back("column " + std::to_string(i + 1) + " " + shown(name) +
                                    " is not known; it is ignored");
            continue;
        }
        if (header.index[known->column] >= 0) {
            load->error = "the header names the " + std::string(known->english) +
                          " column twice (columns " +
                          std::to_string(header.index[known->column] + 1) + " and " +
                          std::to_string(i + 1) + ")";
            return std::nullopt;
        }
        header.index[known->column] = static_cast<int>(i);
    }
    for (const ColumnName& column : kColumnNames) {
        if (column.required && header.index[column.column] < 0) {
            load->error = "the header (the first row) names no " + std::string(column.english) +
                          " column: it must name " +
                          "number,province,city,price (or 号码,省份id,市区id,价格), "
                          "and may name note (备注)";
            return std::nullopt;
        }
    }
    return header;
}

// Eleven digits: 1, then 3 to 9, then any nine.
std::optional<std::uint64_t> parse_mobile_number(std::string_view text) {
    if (text.size() != 11 || !all_decimal_digits(text) || text[0] != '1' || text[1] < '3') {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (char c : text) {
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

// Yuan with at most two decimals ("1880", "99.5", "0.05") as fen.
std::optional<std::uint32_t> parse_price_fen(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view cents = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || whole.size() > 7 || !all_decimal_digits(whole) ||
        (dot != std::string_view::npos &&
         (cents.empty() || cents.size() > 2 || !all_decimal_digits(cents)))) {
        return std::nullopt;
    }
    std::uint32_t fen = 0;
    for (char c : whole) {
        fen = fen * 10 + static_cast<std::uint32_t>(c - '0');
    }
    fen *= 100;
    if (!cents.empty()) {
        fen += static_cast<std::uint32_t>(cents[0] - '0') * 10;
    }
    if (cents.size() == 2) {
        fen += static_cast<std::uint32_t>(cents[1] - '0');
    }
    return fen;  // at most 9,999,999.99 yuan by the seven digits
}

// What every row is checked against: the header, the encoding, and the reference tables as
// arrays by ID (a search of the tables for each of a million rows would cost more than the rest
// of the check).
struct RowContext {
    Header header;
    bool gbk = false;
    std::array<bool, 100> provinces{};       // by province ID
    std::array<std::uint8_t, 1000> owner{};  // the province ID of each city ID, 0 for none

    RowContext(const Header& columns, bool is_gbk) : header(columns), gbk(is_gbk) {
        for (const Province& province : quavik::provinces()) {
            provinces[static_cast<std::size_t>(province.id)] = true;
            for (const City& city : province.cities) {
                owner[static_cast<std::size_t>(city.id)] = static_cast<std::uint8_t>(province.id);
            }
        }
    }
};

// Checks one data row; fills `*entry` (its note appended to `*notes`) or returns the fault.
std::optional<RefusedRow> check_row(const std::vector<std::string>& fields, std::size_t count,
                                    const RowContext& context, StockEntry* entry,
                                    std::string* notes) {
    const Header& header = context.header;
    if (count != header.fields) {
        return RefusedRow{
            0, RowFault::kFieldCount,
            std::to_string(count) + " fields, the header names " + std::to_string(header.fields)};
    }
    const auto field = [&](Column column) -> std::string_view {
        return trim_spaces(fields[static_cast<std::size_t>(header.index[column])]);
    };
    const std::string_view number_text = field(kNumberColumn);
    const std::optional<std::uint64_t> number = parse_mobile_number(number_text);
    if (!number) {
        return RefusedRow{0, RowFault::kNumber, shown(number_text)};
    }
    // Two and three digits: IDs below 100 and 1000.
    const std::optional<int> province_id = parse_province_id(field(kProvinceColumn));
    if (!province_id || !context.provinces[static_cast<std::size_t>(*province_id)]) {
        return RefusedRow{0, RowFault::kProvince, shown(field(kProvinceColumn))};
    }
    const std::optional<int> city_id = parse_city_id(field(kCityColumn));
    const int owner = city_id ? context.owner[static_cast<std::size_t>(*city_id)] : 0;
    if (owner == 0) {
        return RefusedRow{0, RowFault::kCity, shown(field(kCityColumn))};
    }
    if (owner != *province_id) {
        return RefusedRow{0, RowFault::kCityOfProvince,
                          "city " + std::to_string(*city_id) + " belongs to province " +
                              std::to_string(owner) + ", not " + std::to_string(*province_id)};
    }
    const std::optional<std::uint32_t> price = parse_price_fen(field(kPriceColumn));
    if (!price) {
        return RefusedRow{0, RowFault::kPrice, shown(field(kPriceColumn))};
    }
    std::string note;
    if (header.index[kNoteColumn] >= 0) {
        const std::optional<std::string> text = field_text(field(kNoteColumn), context.gbk);
        if (!text) {
            return RefusedRow{0, RowFault::kEncoding, "the note is not GBK text"};
        }
        std::size_t characters = 0;
        note = clean_note(*text, &characters);
        if (characters > kMostNoteCharacters) {
            return RefusedRow{0, RowFault::kNote,
                              std::to_string(characters) + " characters, at most " +
                                  std::to_string(kMostNoteCharacters)};
        }
    }
    *entry = {*number,
              *price,
              static_cast<std::uint32_t>(notes->size()),
              static_cast<std::uint16_t>(note.size()),
              static_cast<std::uint16_t>(*city_id),
              classify_number_patterns(number_text)};
    *notes += note;
    return std::nullopt;
}

void record_refusal(StockLoad* load, RefusedRow row) {
    ++load->refused_by_fault[static_cast<std::size_t>(row.fault)];
    if (load->refused.size() < kReportedRows) {
        load->refused.push_back(std::move(row));
    }
}

// Refuses every listing of a number after its first; the first listings stay in `*entries`, in
// file order. `lines` holds the line of each entry.
void drop_duplicates(std::vector<StockEntry>* entries, const std::vector<std::size_t>& lines,
                     StockLoad* load) {
    // Each entry as one integer, its number above its index: sorted, the listings of a number
    // lie together, in file order. (A mobile number is below 2^35, an index below 2^22.)
    static_assert(kMostRows < (std::size_t{1} << kIndexBits));
    std::vector<std::uint64_t> order(entries->size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = (*entries)[i].number << kIndexBits | i;
    }
    std::sort(order.begin(), order.end());
    const auto index_of = [](std::uint64_t key) {
        return static_cast<std::size_t>(key & ((std::uint64_t{1} << kIndexBits) - 1));
    };
    std::vector<bool> dropped(entries->size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> duplicates;  // line, first line
    std::size_t run_start = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (order[i] >> kIndexBits != order[run_start] >> kIndexBits) {
            run_start = i;
            continue;
        }
        dropped[index_of(order[i])] = true;
        duplicates.emplace_back(lines[index_of(order[i])], lines[index_of(order[run_start])]);
    }
    // The rows named one by one are the first by line, whichever fault refused them.
    std::sort(duplicates.begin(), duplicates.end());
    load->refused_by_fault[static_cast<std::size_t>(RowFault::kDuplicate)] += duplicates.size();
    for (std::size_t i = 0; i < duplicates.size() && i < kReportedRows; ++i) {
        load->refused.push_back({duplicates[i].first, RowFault::kDuplicate,
                                 "first listed on line " + std::to_string(duplicates[i].second)});
    }
    std::sort(load->refused.begin(), load->refused.end(),
              [](const RefusedRow& a, const RefusedRow& b) { return a.line < b.line; });
    if (load->refused.size() > kReportedRows) {
        load->refused.resize(kReportedRows);
    }
    // In place: the entries kept move up over those dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if (!dropped[i]) {
            (*entries)[kept++] = (*entries)[i];
        }
    }
    entries->resize(kept);
}

// The rows of a stock file, checked, into `*entries` and `*notes`: every part of the load but its
// stock, which index_rows() builds from them (when the load has no error).
StockLoad read_rows(std::string_view bytes, const StockLimits& limits,
                    std::vector<StockEntry>* entries, std::string* notes) {
    StockLoad load;
    bool gbk = false;
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
        load.encoding = "UTF-8 with BOM";
    } else if (is_utf8(bytes)) {
        load.encoding = "UTF-8";
    } else {
        load.encoding = "GBK";
        gbk = true;
    }

    CsvScanner scanner(bytes, limits.row_bytes);
    std::vector<std::string> fields;
    std::size_t count = 0;
    std::size_t line = 0;
    std::optional<RowContext> context;
    const std::size_t most_rows = std::min(limits.rows, kMostRows);
    // The lines of the rows that passed their checks (for the duplicates' report).
    std::vector<std::size_t> lines;
    for (RecordStatus status;
         (status = scanner.next(&fields, &count, &line)) != RecordStatus::kEnd;) {
        if (status == RecordStatus::kRow && is_blank_row(fields, count)) {
            continue;
        }
        if (!context) {
            if (status != RecordStatus::kRow) {
                load.error = "the header (line " + std::to_string(line) + ") is " +
                             (status == RecordStatus::kTooLong ? "too long" : "badly quoted");
                return load;
            }
            const std::optional<Header> header = read_header(fields, count, gbk, &load);
            if (!header) {
                return load;
            }
            context.emplace(*header, gbk);
            continue;
        }
        if (load.rows_read == most_rows) {
            load.notices.push_back("rows after line " + std::to_string(line - 1) +
                                   " are not read: a stock holds at most " +
                                   std::to_string(most_rows) + " rows");
            break;
        }
        ++load.rows_read;
        if (status != RecordStatus::kRow) {
            record_refusal(
                &load,
                {line, status == RecordStatus::kTooLong ? RowFault::kTooLong : RowFault::kQuoting,
                 status == RecordStatus::kTooLong
                     ? "more than " + std::to_string(limits.row_bytes) + " bytes"
                     : std::string("not as RFC 4180 quotes a field")});
            continue;
        }
        StockEntry entry;
        if (std::optional<RefusedRow> refusal = check_row(fields, count, *context, &entry, notes)) {
            refusal->line = line;
            record_refusal(&load, std::move(*refusal));
            continue;
        }
        entries->push_back(entry);
        lines.push_back(line);
    }
    if (!context) {
        load.error = "the file holds no header and no row";
        return load;
    }
    drop_duplicates(entries, lines, &load);
    load.rows_served = entries->size();
    if (entries->empty()) {
        load.error = load.rows_read == 0 ? "the file holds no row after its header"
                                         : "none of its rows can be served";
        return load;
    }
    for (const StockEntry& entry : *entries) {
        load.rows_untyped += entry.types == 0;
    }
    return load;
}

void index_rows(StockLoad* load, std::vector<StockEntry> entries, std::string notes, bool sample) {
    if (load->error.empty()) {
        load->stock = std::make_shared<const Stock>(std::move(entries), std::move(notes), sample);
    }
}

}  // namespace

StockLoad read_stock(std::string_view bytes, bool sample, const StockLimits& limits) {
    std::vector<StockEntry> entries;
    std::string notes;
    StockLoad load = read_rows(bytes, limits, &entries, &notes);
    index_rows(&load, std::move(entries), std::move(notes), sample);
    return load;
}

StockLoad load_stock_file(const std::filesystem::path& path, const StockLimits& limits) {
    StockLoad load;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        load.error = "cannot read it: " + error.message();
        return load;
    }
    if (size > limits.file_bytes) {
        load.error = "it is " + std::to_string(size) + " bytes, more than a stock file may be (" +
                     std::to_string(limits.file_bytes) + ")";
        return load;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        load.error = "cannot read it";
        return load;
    }
    // A file that grew while it was read is read as far as its size was. Its bytes go before the
    // index is built, which is the most memory a load holds at once.
    std::vector<StockEntry> entries;
    std::string notes;
    load = read_rows(bytes, limits, &entries, &notes);
    bytes = std::string();
    index_rows(&load, std::move(entries), std::move(notes), false);
    return load;
}

std::string refused_row_line(const RefusedRow& row) {
    return "line " + std::to_string(row.line) + ": " + std::string(row_fault_name(row.fault)) +
           (row.detail.empty() ? "" : " " + row.detail);
}

std::string load_summary(const StockLoad& load, std::string_view name) {
    std::string line = "stock " + quote_for_display(name, 200);
    if (!load.encoding.empty()) {
        line += " (" + load.encoding + ")";
    }
    if (load.stock || load.rows_read > 0) {
        line += ": " + std::to_string(load.rows_read) + " rows read, " +
                std::to_string(load.rows_served) + " served";
        if (load.rows_untyped > 0) {
            line += " (" + std::to_string(load.rows_untyped) + " of no pattern type, on no page)";
        }
        line += ", " + std::to_string(load.rows_refused()) + " refused";
        std::string reasons;
        for (std::size_t i = 0; i < kRowFaultCount; ++i) {
            if (load.refused_by_fault[i] > 0) {
                reasons += (reasons.empty() ? "" : ", ") +
                           std::to_string(load.refused_by_fault[i]) + " " +
                           std::string(kRowFaultNames[i]);
            }
        }
        line += reasons.empty() ? "" : " (" + reasons + ")";
    }
    return load.stock ? line : line + ": not loaded: " + load.error;
}

}  // namespace quavik
