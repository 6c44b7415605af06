/*
 * Checks read_stock, which turns a stock CSV's bytes into a StockLoad: the stock it serves, the
 * encoding it detected, refused rows with their line, fault and detail, per-fault counts, notices,
 * and a file-level error. Table-driven cases feed in bytes and compare what comes back. The served
 * helper flattens a loaded stock into one string per entry, so a whole result compares at once.
 * load_summary, refused_row_line and load_stock_file are checked on the same loads.
 */
#include "stock_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace quavik {
namespace {

// The two header spellings the reader accepts; both name the same five columns in the order the
// data rows below follow.
const std::string kChineseHeader = "号码,省份id,市区id,价格,备注";
const std::string kEnglishHeader = "number,province,city,price,note";

std::string gbk(const std::string& utf8) {
    // Re-encodes fixture text so a case can hand the reader GBK bytes; value() unwraps the
    // conversion result.
    return convert_code_page(utf8, kCodePageUtf8, kCodePageGbk).value();
}

// Each served number as "number city fen note", in file order.
std::vector<std::string> served(const StockLoad& load) {
    std::vector<std::string> rows;
    // A load that failed has no stock, so this yields an empty list rather than dereferencing a
    // null pointer.
    if (!load.stock) {
        return rows;
    }
    for (const StockEntry& entry : load.stock->entries()) {
        // price_fen is the price in fen: a price of 1880 yuan reads back as 188000. The note is
        // looked up through the stock rather than read off the entry.
        rows.push_back(std::to_string(entry.number) + " " + std::to_string(entry.city) + " " +
                       std::to_string(entry.price_fen) + " " +
                       std::string(load.stock->note(entry)));
    }
    return rows;
}

TEST(ReadStock, ReadsEncodingsQuotingLineEndsAndHeaderVariants) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::vector<std::string> served;
        // Only the unknown-column case expects a notice; every other case expects none.
        std::size_t notices = 0;
    };
    // One data row reused under several headers; its price of 1880 is expected as 188000 fen.
    const std::string row = "13812348888,10,101,1880,含话费\n";
    // Prices become whole fen: 1.5 gives 150 and 99.05 gives 9905. In the quoted case, the first
    // row's price unquotes to 1,8" and is no price, so only the second row is served. Its note
    // keeps the comma and one quote for each doubled pair, and its quoted line end shows as '?'.
    // Rows that are empty or hold only spaces and commas are not served.
    const Row rows[] = {
        {"Chinese header, LF",
         kChineseHeader + "\n" + row,
         "UTF-8",
         {"13812348888 101 188000 含话费"}},
        {"English header, CR LF",
         kEnglishHeader + "\r\n13812348888,10,101,1880,x\r\n",
         "UTF-8",
         {"13812348888 101 188000 x"}},
        {"CR alone ends lines",
         kEnglishHeader + "\r13812348888,10,101,1880,\r",
         "UTF-8",
         {"13812348888 101 188000 "}},
        {"byte order mark",
         "\xEF\xBB\xBF" + kChineseHeader + "\n" + row,
         "UTF-8 with BOM",
         {"13812348888 101 188000 含话费"}},
        {"GBK, as a Chinese spreadsheet saves it",
         gbk(kChineseHeader + "\r\n" + row),
         "GBK",
         {"13812348888 101 188000 含话费"}},
        {"columns in any order, any case, spaced",
         " Price ,CITY,备注,Number, 省份ID\n1.5,101,,13812348888,10\n",
         "UTF-8",
         {"13812348888 101 150 "}},
        {"no note column",
         "number,province,city,price\n13812348888,10,101,0\n",
         "UTF-8",
         {"13812348888 101 0 "}},
        {"an unknown column is named and ignored",
         "number,颜色,province,city,price\n13812348888,红,10,101,99.05\n",
         "UTF-8",
         {"13812348888 101 9905 "},
         1},
        {"quoted: comma, doubled quote, line end",
         kEnglishHeader + "\n\"13812348888\",\"10\",101,\"1,8\"\"\",x\n"
                          "13812341234,10,101,1,\"a, \"\"b\"\"\nc\"\n",
         "UTF-8",
         {"13812341234 101 100 a, \"b\"?c"}},
        {"blank rows and empty rows are skipped",
         "\n\n" + kEnglishHeader + "\n\n,,,,\n  , ,,,\n13812348888,10,101,1880,\n\n",
         "UTF-8",
         {"13812348888 101 188000 "}},
        {"the last row without a line end",
         kEnglishHeader + "\n13812348888,10,101,1880,n",
         "UTF-8",
         {"13812348888 101 188000 n"}},
        {"prices in yuan to the fen",
         kEnglishHeader + "\n13812340001,10,101,0,\n13812340002,10,101,0.5,\n"
                          "13812340003,10,101,12.05,\n13812340004,10,101,9999999.99,\n",
         "UTF-8",
         {"13812340001 101 0 ", "13812340002 101 50 ", "13812340003 101 1205 ",
          "13812340004 101 999999999 "}},
        {"hidden characters in a note are shown as '?'",
         kEnglishHeader + "\n13812348888,10,101,1,\"a\xE2\x80\xAE"
                          "b\tc\"\n",
         "UTF-8",
         {"13812348888 101 100 a?b?c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument is false because these files are not the bundled sample.
        const StockLoad load = read_stock(row.bytes, false);
        // An empty error means the file as a whole loaded; refused rows alone do not set it.
        EXPECT_EQ(load.error, "");
        EXPECT_EQ(load.encoding, row.encoding);
        EXPECT_EQ(served(load), row.served);
        EXPECT_EQ(load.notices.size(), row.notices);
    }
}

TEST(ReadStock, RefusesEachBadRowWithItsLineAndReasonAndServesTheRest) {
    struct Row {
        const char* name;
        std::string line;
        RowFault fault;
        std::string detail;
    };
    // Each detail must appear inside the full message. An empty detail matches anything, since
    // find("") returns 0, so those cases check only the line and the fault.
    const Row rows[] = {
        {"short row", "13812345678,10,101,1", RowFault::kFieldCount,
         "4 fields, the header names 5"},
        {"long row", "13812345678,10,101,1,,", RowFault::kFieldCount, "6 fields"},
        {"ten digits", "1381234567,10,101,1,", RowFault::kNumber, "\"1381234567\""},
        {"twelve digits", "138123456789,10,101,1,", RowFault::kNumber, ""},
        {"second digit 2", "12812345678,10,101,1,", RowFault::kNumber, ""},
        {"not starting with 1", "23812345678,10,101,1,", RowFault::kNumber, ""},
        {"country code", "+8613812345678,10,101,1,", RowFault::kNumber, ""},
        {"a spreadsheet's exponent", "1.38123E+10,10,101,1,", RowFault::kNumber, ""},
        {"empty number", ",10,101,1,", RowFault::kNumber, ""},
        {"unknown province", "13812345678,12,101,1,", RowFault::kProvince, "\"12\""},
        {"province not two digits", "13812345678,010,101,1,", RowFault::kProvince, ""},
        {"unknown city", "13812345678,10,999,1,", RowFault::kCity, "\"999\""},
        {"city of another province", "13812345678,11,101,1,", RowFault::kCityOfProvince,
         "city 101 belongs to province 10, not 11"},
        {"negative price", "13812345678,10,101,-1,", RowFault::kPrice, "\"-1\""},
        {"three decimals", "13812345678,10,101,12.345,", RowFault::kPrice, ""},
        {"a dot without decimals", "13812345678,10,101,12.,", RowFault::kPrice, ""},
        {"price too high", "13812345678,10,101,10000000,", RowFault::kPrice, ""},
        {"price with a currency sign", "13812345678,10,101,¥12,", RowFault::kPrice, ""},
        {"empty price", "13812345678,10,101,,", RowFault::kPrice, ""},
        {"note too long", "13812345678,10,101,1," + std::string(61, 'x'), RowFault::kNote,
         "61 characters, at most 60"},
        {"quote inside a field", "138\"12345678,10,101,1,", RowFault::kQuoting, ""},
        {"text after a closing quote", "\"13812345678\"x,10,101,1,", RowFault::kQuoting, ""},
        {"duplicate", "13812340000,10,102,5,", RowFault::kDuplicate, "first listed on line 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = kEnglishHeader + "\n13812340000,10,101,1,\n" + row.line +
                                  "\n13812349999,10,101,2," + std::string(60, 'y') + "\n";
        const StockLoad load = read_stock(bytes, false);
        ASSERT_EQ(load.error, "");
        EXPECT_EQ(load.rows_read, 3u);
        EXPECT_EQ(load.rows_served, 2u);
        ASSERT_EQ(load.refused.size(), 1u);
        EXPECT_EQ(load.refused[0].line, 3u);
        EXPECT_EQ(load.refused[0].fault, row.fault);
        EXPECT_NE(load.refused[0].detail.find(row.detail), std::string::npos)
            << load.refused[0].detail;
        // refused_by_fault is indexed by the fault's enum value.
        EXPECT_EQ(load.refused_by_fault[static_cast<std::size_t>(row.fault)], 1u);
    }
}

TEST(ReadStock, CountsLinesAcrossQuotedLineEndsAndSkipsBadQuotingToTheLineEnd) {
    const std::string bytes = kEnglishHeader +
                              "\r\n13812340001,10,101,1,\"two\r\nlines\"\r\n"
                              "13812340001,10,101,1,\r\n"    // line 4: listed on line 2
                              "1381234\"0002,10,101,1,\r\n"  // line 5: bad quoting
                              "13812340003,10,101,1,\r\n"
                              "13812340004,10,101,1,\"never closed\r\n13812340005,10,101,1,\r\n";
    const StockLoad load = read_stock(bytes, false);
    // The quoted CR and LF each show as '?'.
    EXPECT_EQ(served(load),
              (std::vector<std::string>{"13812340001 101 100 two??lines", "13812340003 101 100 "}));
    const std::vector<RefusedRow> expected = {
        {4, RowFault::kDuplicate, "first listed on line 2"},
        {5, RowFault::kQuoting, "not as RFC 4180 quotes a field"},
        {7, RowFault::kQuoting, "not as RFC 4180 quotes a field"},
    };
    EXPECT_EQ(load.refused, expected);
    EXPECT_EQ(load_summary(load, "s.csv"),
              "stock s.csv (UTF-8): 5 rows read, 2 served (2 of no pattern type, on no page), 3 "
              "refused (2 bad quoting, 1 duplicate number)");
    EXPECT_EQ(refused_row_line(load.refused[0]), "line 4: duplicate number first listed on line 2");
}

TEST(ReadStock, GbkRowsThatAreNoTextAreRefused) {
    const std::string bytes =
        gbk(kChineseHeader + "\n13812340001,10,101,1,新卡\n") + "13812340002,10,101,1,\x81\x20\n";
    const StockLoad load = read_stock(bytes, false);
    EXPECT_EQ(load.encoding, "GBK");
    EXPECT_EQ(served(load), std::vector<std::string>{"13812340001 101 100 新卡"});
    ASSERT_EQ(load.refused.size(), 1u);
    EXPECT_EQ(load.refused[0].fault, RowFault::kEncoding);
    EXPECT_EQ(load.refused[0].line, 3u);
}

TEST(ReadStock, RefusesAFileWhoseHeaderIsWrongOrThatHasNoGoodRow) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // Each case fails the whole file, so no stock is built. A data row in the header's place
    // leaves no number column. When every row is refused, here because numbers 1 and 2 are too
    // short, the whole file is refused.
    const Row rows[] = {
        {"empty", "", "the file holds no header and no row"},
        {"only blank lines", "\r\n\r\n", "the file holds no header and no row"},
        {"header only", kChineseHeader + "\r\n", "the file holds no row after its header"},
        {"no header: a data row first", "13812340001,10,101,1,\n13812340002,10,101,1,\n",
         "the header (the first row) names no number column"},
        {"no price column", "number,province,city,note\n13812340001,10,101,x\n",
         "names no price column"},
        {"a column named twice", "number,号码,province,city,price\n",
         "names the number column "
         "twice (columns 1 and 2)"},
        {"every row bad", kEnglishHeader + "\n1,10,101,1,\n2,10,101,1,\n",
         "none of its rows can be served"},
        {"header badly quoted", "\"number,province\"x\n", "the header (line 1) is badly quoted"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StockLoad load = read_stock(row.bytes, false);
        EXPECT_EQ(load.stock, nullptr);
        EXPECT_NE(load.error.find(row.error), std::string::npos) << load.error;
        // The summary line carries the error after the file name.
        EXPECT_NE(load_summary(load, "f").find(": not loaded: " + load.error), std::string::npos);
    }
}

TEST(ReadStock, HoldsToItsBounds) {
    StockLimits limits;
    limits.row_bytes = 64;
    limits.rows = 3;
    std::string bytes = kEnglishHeader + "\n13812340001,10,101,1," + std::string(100, 'x') +
                        "\n13812340002,10,101,1,\"" + std::string(100, 'y') + "\"\n";
    for (int i = 3; i <= 9; ++i) {
        // Builds 13812340003 to 13812340009, eleven digits each.
        bytes += "1381234000" + std::to_string(i) + ",10,101,1,\n";
    }
    const StockLoad load = read_stock(bytes, false, limits);
    EXPECT_EQ(load.rows_read, 3u);
    EXPECT_EQ(served(load), std::vector<std::string>{"13812340003 101 100 "});
    ASSERT_EQ(load.refused.size(), 2u);
    EXPECT_EQ(load.refused[0], (RefusedRow{2, RowFault::kTooLong, "more than 64 bytes"}));
    EXPECT_EQ(load.refused[1].fault, RowFault::kTooLong);
    ASSERT_EQ(load.notices.size(), 1u);
    EXPECT_EQ(load.notices[0], "rows after line 4 are not read: a stock holds at most 3 rows");

    // The file's size is looked at before it is read.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / "stock_reader_bound.csv";
    std::ofstream(file, std::ios::binary) << bytes;
    // 100 bytes is below this file's size, so load_stock_file refuses it before reading any row.
    limits.file_bytes = 100;
    EXPECT_NE(load_stock_file(file, limits).error.find("more than a stock file may be (100)"),
              std::string::npos);
    // The missing file is loaded with the default limits.
    EXPECT_NE(load_stock_file(file.string() + ".missing").error.find("cannot read it"),
              std::string::npos);
    std::filesystem::remove(file);
}

TEST(ReadStock, ReportsTheFirstRefusedRowsAndCountsThemAll) {
    std::string bytes = kEnglishHeader + "\n13812340000,10,101,1,\n";
    for (std::size_t i = 0; i < kReportedRows + 500; ++i) {
        bytes += i % 2 == 0 ? "13812340000,10,101,1,\n" : "1,10,101,1,\n";
    }
    const StockLoad load = read_stock(bytes, false);
    // rows_refused() counts every refusal, while refused keeps only the first kReportedRows.
    EXPECT_EQ(load.rows_refused(), kReportedRows + 500);
    ASSERT_EQ(load.refused.size(), kReportedRows);
    for (std::size_t i = 0; i < load.refused.size(); ++i) {
        ASSERT_EQ(load.refused[i].line, i + 3);  // the first ones by line, of either fault
    }
}

}  // namespace
}  // namespace quavik
