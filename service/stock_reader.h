#pragma once
// The stock file: the operator's list of numbers, as a spreadsheet exports it.
//
//   号码,省份id,市区id,价格,备注              (or: number,province,city,price,note)
//   13812348888,10,101,1880,含话费100元
//   "13912341234",10,102,"99.50",
//
// CSV as RFC 4180 has it: fields separated by commas, a field in double quotes may hold commas,
// line ends and doubled quotes; lines end in CR LF, LF or CR. The first row that is not blank
// names the columns, in any order and in either language (names are matched without regard to
// ASCII case and to spaces around them): number, province ID, city ID and price are required,
// the note is optional, and any other column is named once in the report and ignored. A header
// that lacks a required column or names one twice refuses the file.
//
// The bytes are UTF-8 (with or without a byte order mark) when they are valid UTF-8, else GBK,
// as a Chinese Windows system saves a spreadsheet. Each row is checked on its own: eleven digits
// of a mobile number (1, then 3 to 9), a province ID of the reference tables, a city ID of that
// province, a price in yuan from 0 to kMostPriceFen / 100 with at most two decimals, a note of
// at most kMostNoteCharacters characters. A number listed again is refused on each later line:
// the first listing stands. Blank rows (no field holds anything) are skipped. Every refused row
// is reported with its line (where the row begins) and its reason; the good rows are served.
//
// Pure, and no system calls but the code-page conversion of GBK, so it builds on every system.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stock.h"

namespace quavik {

struct StockLimits {
    std::uint64_t file_bytes = 256u * 1024 * 1024;  // the whole file
    std::size_t row_bytes = 4096;                   // one row, quoted line ends included
    std::size_t rows = 3'000'000;  // data rows read, later ones not (4194303 at most)
};

constexpr std::uint32_t kMostPriceFen = 999'999'999;  // 9,999,999.99 yuan
constexpr std::size_t kMostNoteCharacters = 60;
// Refused rows named one by one in a report; the summary counts them all.
constexpr std::size_t kReportedRows = 1000;

// Why a row was refused.
enum class RowFault {
    kFieldCount,      // more or fewer fields than the header names
    kQuoting,         // a quote that RFC 4180 does not allow there, or one never closed
    kTooLong,         // past StockLimits::row_bytes
    kEncoding,        // bytes that are no text in the file's encoding
    kNumber,          // not eleven digits of a mobile number
    kProvince,        // no province ID of the tables
    kCity,            // no city ID of the tables
    kCityOfProvince,  // a city ID of another province
    kPrice,           // not a price
    kNote,            // a note too long
    kDuplicate,       // a number listed on an earlier line
};
constexpr std::size_t kRowFaultCount = 11;

// A short English name of the fault, as the summary counts it ("duplicate number").
std::string_view row_fault_name(RowFault fault);

struct RefusedRow {
    std::size_t line = 0;  // 1-based: the line where the row begins
    RowFault fault = RowFault::kFieldCount;
    std::string detail;  // the value or the counts concerned, bounded for a log

    bool operator==(const RefusedRow&) const = default;
};

struct StockLoad {
    std::shared_ptr<const Stock> stock;  // null when the file is refused as a whole
    std::string encoding;                // "UTF-8", "UTF-8 with BOM" or "GBK"
    std::string error;                   // why the file is refused; empty when it is not
    std::vector<std::string> notices;    // columns ignored, rows past the bound
    std::vector<RefusedRow> refused;     // the first kReportedRows, by line
    std::size_t rows_read = 0;
    std::size_t rows_served = 0;
    std::size_t rows_untyped = 0;  // served rows of no pattern type (on no page)
    std::array<std::size_t, kRowFaultCount> refused_by_fault{};

    std::size_t rows_refused() const;
};

// Reads a stock from the bytes of a stock file. `sample` marks the bundled sample.
StockLoad read_stock(std::string_view bytes, bool sample, const StockLimits& limits = {});

// Reads the stock file at `path` (bounded by limits.file_bytes before any byte is read).
StockLoad load_stock_file(const std::filesystem::path& path, const StockLimits& limits = {});

// One line of the report for a refused row: "line 12: bad price \"12.345\"".
std::string refused_row_line(const RefusedRow& row);

// The load's summary line, naming the file as `name`: its encoding, rows read, served and
// refused by reason; or, for a refused file, why.
std::string load_summary(const StockLoad& load, std::string_view name);

}  // namespace quavik
