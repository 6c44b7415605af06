// The stock reader over arbitrary bytes, at the service's bounds and at small ones: a file is
// served or refused with a reason; every row read is served or refused, and no more refused rows
// are named than the bound; a served number passes every check a row is given, stands in the
// file, and appears on the listing of each type it has, in price order; its note is fit for a
// page. The load's report lines are fit for a log.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "pattern_classifier.h"
#include "reference/reference_tables.h"
#include "stock_reader.h"
#include "text/text.h"

namespace {

using namespace quavik;
using fuzz::require;

// Line ends as the reader counts them: CR LF, LF, or CR alone.
std::size_t count_lines(std::string_view bytes) {
    // Starts at 1, so empty input counts as one line. A CR directly before an LF is not counted;
    // the LF counts for it. A CR elsewhere, including the last byte, counts on its own. Example:
    // "a\r\nb\rc\n" gives 1 + 1 (the LF) + 1 (the lone CR) + 1 (the last LF) = 4.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        lines += bytes[i] == '\n' ||
                 (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    }
    return lines;
}

// Checks one served entry against the raw file bytes and the reference tables.
void check_entry(const Stock& stock, const StockEntry& entry, std::string_view bytes) {
    // The number as decimal digits must have 11 digits, begin with '1' and have a second digit of
    // '3' or more. For example, 13812345678 passes and 12812345678 fails. The digits must also
    // occur contiguously somewhere in the file.
    const std::string number = std::to_string(entry.number);
    require(number.size() == 11 && number[0] == '1' && number[1] >= '3',
            "a served number is no mobile number");
    require(bytes.find(number) != std::string_view::npos, "a served number is not in the file");
    // find_city must both return the city and fill in its province through the out pointer.
    const Province* province = nullptr;
    require(find_city(entry.city, &province) != nullptr && province != nullptr,
            "a served number of no city");
    require(entry.price_fen <= kMostPriceFen, "a served price past the bound");
    // The stored pattern set must equal what the classifier gives for the same decimal string.
    require(entry.types == classify_number_patterns(number), "a number's types are not its own");

    // The note comes from the stock rather than the entry.
    const std::string_view note = stock.note(entry);
    require(fuzz::is_valid_utf8(note), "a note is not UTF-8");
    require(!fuzz::has_control_byte(note), "a note holds a control character");
    // Each of these three byte sequences is refused anywhere in a note.
    require(note.find("\xE2\x80\xAE") == std::string_view::npos &&
                note.find("\xEF\xBB\xBF") == std::string_view::npos &&
                note.find("\xC2\x85") == std::string_view::npos,
            "a note holds a hidden character");
    // The bound is in bytes: kMostNoteCharacters characters of at most 4 UTF-8 bytes each.
    require(note.size() <= kMostNoteCharacters * 4, "a note past the bound");
    require(note == trim_spaces(note), "a note with spaces around it");
}

// Each entry must appear once for every pattern bit it has. An entry with two bits set counts 2
// toward expected. Summing every listing of every city and type must give the same total, so
// combined with the per-item checks no entry is missing from a listing.
void check_listings(const Stock& stock) {
    std::size_t listed = 0;
    std::size_t expected = 0;
    for (const StockEntry& entry : stock.entries()) {
        expected += static_cast<std::size_t>(__builtin_popcount(entry.types));
    }
    for (const Province& province : provinces()) {
        for (const City& city : province.cities) {
            PatternSet types = 0;
            for (int type = 0; type < static_cast<int>(kPatternTypes.size()); ++type) {
                const auto listing = stock.listing(city.id, type);
                listed += listing.size();
                // Collects a bit for every type whose listing for this city is non-empty. The
                // result must equal city_types for that city.
                types = static_cast<PatternSet>(types | (listing.empty() ? 0u : 1u << type));
                for (std::size_t i = 0; i < listing.size(); ++i) {
                    require(listing[i] < stock.entries().size(), "a listing points past the stock");
                    const StockEntry& entry = stock.entries()[listing[i]];
                    require(entry.city == city.id && has_pattern(entry.types, type),
                            "a number listed under another city or type");
                    // Order is strictly by price, then by number. Two equal neighbours fail, so a
                    // number listed twice in one listing is also caught here.
                    if (i > 0) {
                        const StockEntry& before = stock.entries()[listing[i - 1]];
                        require(before.price_fen < entry.price_fen ||
                                    (before.price_fen == entry.price_fen &&
                                     before.number < entry.number),
                                "a listing out of price order");
                    }
                }
            }
            require(stock.city_types(city.id) == types, "a city's types are not its listings'");
        }
    }
    require(listed == expected, "a number missing from a listing of its type");
}

// Checks the load as a whole, then the stock it served, if any.
void check_load(const StockLoad& load, std::string_view bytes, const StockLimits& limits) {
    require(load.encoding == "UTF-8" || load.encoding == "UTF-8 with BOM" || load.encoding == "GBK",
            "an unknown encoding");
    // A stock is present exactly when the error is empty.
    require(load.stock ? load.error.empty() : !load.error.empty(),
            "a load served with an error, or refused without one");
    require(load.rows_read <= limits.rows, "more rows read than the bound");
    // Every row read is either served or refused, with no third outcome.
    require(load.rows_read == load.rows_served + load.rows_refused(),
            "a row read neither served nor refused");
    // The named refusals are capped at kReportedRows. Below the cap all of them are named. For
    // example, 3 refusals with a larger cap must give 3 named rows.
    require(load.refused.size() == std::min(load.rows_refused(), kReportedRows),
            "refused rows named beyond the bound, or left out within it");
    require(load.notices.size() <= limits.row_bytes + 2, "notices not bounded");

    const std::size_t lines = count_lines(bytes);
    std::size_t last_line = 0;
    for (const RefusedRow& row : load.refused) {
        require(row.line >= 2 && row.line <= lines, "a refused row on no line of the file");
        require(row.line >= last_line, "refused rows out of line order");
        last_line = row.line;
        require(row.detail.size() <= 300, "a refusal's detail is not bounded");
        require(fuzz::is_safe_line(refused_row_line(row)), "a refusal line is not fit for a log");
    }
    for (const std::string& notice : load.notices) {
        require(fuzz::is_safe_line(notice) && notice.size() <= 400,
                "a notice is not fit for a log");
    }
    const std::string summary = load_summary(load, "stock.csv");
    require(fuzz::is_safe_line(summary) && summary.size() <= 2000,
            "the summary is not fit for a log");

    // Without a stock only the report lines above can be checked.
    if (!load.stock) {
        return;
    }
    const Stock& stock = *load.stock;
    // Both loads in this fuzzer pass false as read_stock's second argument, and a stock from them
    // must not report itself as the sample.
    require(!stock.is_sample(), "a stock file taken for the sample");
    require(stock.entries().size() == load.rows_served && load.rows_served > 0,
            "served rows miscounted");
    std::set<std::uint64_t> numbers;
    std::size_t untyped = 0;
    for (const StockEntry& entry : stock.entries()) {
        check_entry(stock, entry, bytes);
        // set::insert returns false for a number already seen, so a number served twice fails.
        require(numbers.insert(entry.number).second, "a number served twice");
        untyped += entry.types == 0;
    }
    require(untyped == load.rows_untyped, "untyped rows miscounted");
    check_listings(stock);
}

}  // namespace

// Reads the same bytes twice: once under the default limits and once under small ones taken from
// the input's first two bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const StockLimits service_limits;
    check_load(read_stock(bytes, false, service_limits), bytes, service_limits);

    // Small bounds, so that rows too long and files with too many rows are met often.
    StockLimits small;
    // row_bytes runs from 8 to 127. For example, a first byte of 200 gives 8 + 80 = 88. Empty
    // input gives 1.
    small.row_bytes = size == 0 ? 1 : 8 + data[0] % 120;
    // rows runs from 0 to 15, so a bound of zero rows is met too. Inputs shorter than two bytes
    // use 1.
    small.rows = size < 2 ? 1 : data[1] % 16;
    check_load(read_stock(bytes, false, small), bytes, small);
    return 0;
}
