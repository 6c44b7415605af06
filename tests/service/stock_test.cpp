/*
 * Checks Stock's listings per city and pattern type, their paging, the bundled sample generator,
 * and StockSource's reloads. Stocks are built through read_stock behind a fixed English header, so
 * the helpers depend on stock_of loading without refusals. Listings come back as entry indices,
 * which numbers() turns into the numbers they point to. page_slice's wrapping is checked alone and
 * then through Stock::page. The StockSource tests run reloads and a file watch against reader
 * threads, to show that each request holds one whole stock.
 */
#include "stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reference/reference_tables.h"
#include "stock_generator.h"
#include "stock_reader.h"
#include "stock_source.h"

namespace quavik {
namespace {

const std::string kHeader = "number,province,city,price,note\n";

std::shared_ptr<const Stock> stock_of(const std::string& rows, bool sample = false) {
    // Fails the current test on an error or any refusal, yet still returns the stock, which is
    // null when the load failed.
    StockLoad load = read_stock(kHeader + rows, sample);
    EXPECT_EQ(load.error, "");
    EXPECT_EQ(load.rows_refused(), 0u);
    return load.stock;
}

// The numbers of a listing or a page, in order.
std::vector<std::string> numbers(const Stock& stock, std::span<const std::uint32_t> entries) {
    std::vector<std::string> list;
    for (std::uint32_t index : entries) {
        // Each index points into entries(); it is not a position in the listing.
        list.push_back(std::to_string(stock.entries()[index].number));
    }
    return list;
}

std::vector<std::string> listing(const Stock& stock, int city, std::string_view type) {
    return numbers(stock, stock.listing(city, pattern_type_index(type)));
}

TEST(Stock, StandsEachNumberOnThePageOfEveryTypeItHas) {
    // A number is listed under every type its ending matches. So 13800001111 appears under AAAA,
    // AAA and AA but not AAAAA, while 13800009876 matches none and is on no page.
    const std::shared_ptr<const Stock> stock = stock_of(
        "13800001111,10,101,1880,\n"  // AAAA AAA AA
        "13800012345,10,101,3800,\n"  // ABCDE ABCD ABC
        "13800001122,10,101,680,\n"   // AABB AA
        "13800001212,10,101,580,\n"   // ABAB
        "13800000111,10,102,380,\n"   // AAA AA, another city
        "13800009876,10,101,10,\n");  // none: served, on no page
    struct Row {
        int city;
        std::string_view type;
        std::vector<std::string> numbers;  // cheapest first
    };
    const Row rows[] = {
        {101, "AAAAA", {}},
        {101, "AAAA", {"13800001111"}},
        {101, "AAA", {"13800001111"}},
        {101, "AA", {"13800001122", "13800001111"}},
        {101, "ABCDE", {"13800012345"}},
        {101, "ABCD", {"13800012345"}},
        {101, "ABC", {"13800012345"}},
        {101, "AABB", {"13800001122"}},
        {101, "ABAB", {"13800001212"}},
        {102, "AAA", {"13800000111"}},
        {102, "AA", {"13800000111"}},
        {102, "AAAA", {}},
        {110, "AA", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.city) + " " + std::string(row.type));
        EXPECT_EQ(listing(*stock, row.city, row.type), row.numbers);
    }
    // city_types is a mask with one bit per type index; city 102 holds only AAA and AA numbers.
    EXPECT_EQ(stock->city_types(102),
              (1u << pattern_type_index("AAA")) | (1u << pattern_type_index("AA")));
    EXPECT_EQ(stock->city_types(110), 0u);
    // A type index of -1 and city 99, which holds no numbers, both give an empty listing.
    EXPECT_TRUE(stock->listing(101, -1).empty());
    EXPECT_TRUE(stock->listing(99, 0).empty());
}

TEST(Stock, ListsCheapestFirstAndTiesByNumber) {
    // 60.5 is 6050 fen, so it sorts after both prices of 6000. Those two tie and fall back to the
    // number, putting 13700000011 before 13900000033. All five end in a repeated digit, so all are
    // AA.
    const std::shared_ptr<const Stock> stock = stock_of(
        "13900000033,10,101,60,\n"
        "13800000022,10,101,60.5,\n"
        "13700000011,10,101,60,\n"
        "13600000044,10,101,0,\n"
        "13500000055,10,101,9999999.99,\n");
    EXPECT_EQ(listing(*stock, 101, "AA"),
              (std::vector<std::string>{"13600000044", "13700000011", "13900000033", "13800000022",
                                        "13500000055"}));
}

TEST(PageSlice, PagesAndWrapsRound) {
    struct Row {
        const char* name;
        std::size_t total, requested, per_page;
        PageSlice slice;  // page, pages, first, count
    };
    // Pages are 1-based and wrap. With 30 numbers at 12 per page there are 3 pages: page 4 becomes
    // 1, and page 8 lands on 2, as (8 - 1) mod 3 + 1 would give. Page 0 means the last page. first
    // is (page - 1) * 12 and count is what remains, so page 3 starts at 24 with 6. With nothing,
    // pages is 0 but page is still 1.
    const Row rows[] = {
        {"nothing", 0, 1, 12, {1, 0, 0, 0}},
        {"one short page", 5, 1, 12, {1, 1, 0, 5}},
        {"one short page, asked for the second", 5, 2, 12, {1, 1, 0, 5}},
        {"exactly one page", 12, 1, 12, {1, 1, 0, 12}},
        {"second of three", 30, 2, 12, {2, 3, 12, 12}},
        {"the last page is short", 30, 3, 12, {3, 3, 24, 6}},
        {"past the last wraps to the first", 30, 4, 12, {1, 3, 0, 12}},
        {"far past wraps round", 30, 8, 12, {2, 3, 12, 12}},
        {"0 is the last", 30, 0, 12, {3, 3, 24, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PageSlice slice = page_slice(row.total, row.requested, row.per_page);
        EXPECT_EQ(slice.page, row.slice.page);
        EXPECT_EQ(slice.pages, row.slice.pages);
        EXPECT_EQ(slice.first, row.slice.first);
        EXPECT_EQ(slice.count, row.slice.count);
    }
}

TEST(Stock, PagesThroughAListingAndBackToItsStart) {
    std::string rows;
    for (int i = 0; i < 7; ++i) {
        // Builds 13800100011 to 13800100611, priced 100 down to 94 yuan, so the last one built is
        // cheapest and listed first.
        rows += "13800" + std::to_string(1000 + i) + "11,10,101," + std::to_string(100 - i) + ",\n";
    }
    const std::shared_ptr<const Stock> stock = stock_of(rows);
    const int aa = pattern_type_index("AA");
    std::vector<std::string> seen;
    // Seven numbers at 3 per page make pages of 3, 3 and 1.
    for (std::size_t page = 1; page <= 3; ++page) {
        const StockPage found = stock->page(101, aa, page, 3);
        EXPECT_EQ(found.total, 7u);
        EXPECT_EQ(found.pages, 3u);
        EXPECT_EQ(found.page, page);
        const std::vector<std::string> on_page = numbers(*stock, found.entries);
        seen.insert(seen.end(), on_page.begin(), on_page.end());
    }
    EXPECT_EQ(seen, listing(*stock, 101, "AA"));  // every number once, in order
    // Page 4 wraps back to page 1.
    EXPECT_EQ(numbers(*stock, stock->page(101, aa, 4, 3).entries),
              numbers(*stock, stock->page(101, aa, 1, 3).entries));
}

// The bundled sample: deterministic, every row good, every type in every city.
TEST(SampleStock, CoversEveryCityAndTypeAndLoadsWithoutARefusal) {
    const std::string csv = generate_stock_csv(kSampleNumbers, kSampleSeed);
    // Generating twice with the same count and seed must give the same bytes.
    EXPECT_EQ(csv, generate_stock_csv(kSampleNumbers, kSampleSeed));
    EXPECT_TRUE(csv.starts_with("号码,省份id,市区id,价格,备注\r\n"));
    // true marks the load as the sample, which is_sample() then reports.
    const StockLoad load = read_stock(csv, true);
    ASSERT_NE(load.stock, nullptr);
    EXPECT_TRUE(load.stock->is_sample());
    EXPECT_EQ(load.encoding, "UTF-8");
    EXPECT_EQ(load.rows_read, kSampleNumbers);
    EXPECT_EQ(load.rows_served, kSampleNumbers);
    EXPECT_EQ(load.rows_untyped, 0u);
    std::size_t cities = 0;
    for (const Province& province : provinces()) {
        for (const City& city : province.cities) {
            ++cities;
            // 0x1FF sets nine bits, one per pattern type, so every city holds a number of every
            // type.
            EXPECT_EQ(load.stock->city_types(city.id), 0x1FFu) << city.id;
        }
    }
    EXPECT_EQ(cities, 340u);
    // The same numbers on every machine and with every standard library.
    EXPECT_EQ(csv.substr(csv.find('\n') + 1, 26), "17221555555,10,101,8840,\r\n");
    EXPECT_EQ(csv.size(), 199787u);
}

// Many reloads while requests run: every request sees one whole stock, never a mix of two
// and never an empty one.
TEST(StockSource, ReplacesTheStockAtomicallyWhileRequestsRun) {
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / "stock_source_reload.csv";
    // Version v: 30 numbers of city 101, each priced v yuan and noted "v".
    const auto write_version = [&](int version) {
        // The rows go to a side file that is then renamed over the target, so the file is replaced
        // in one step rather than rewritten in place.
        std::string rows = kHeader;
        for (int i = 0; i < 30; ++i) {
            // Version 1 gives 13810010011 to 13810012911. Each version's 30 numbers are distinct
            // and end in 11, so all 30 sit on city 101's AA page.
            rows += "138" + std::to_string(100000 + version * 100 + i) + "11,10,101," +
                    std::to_string(version) + "," + std::to_string(version) + "\n";
        }
        const std::filesystem::path part = file.string() + ".part";
        std::ofstream(part, std::ios::binary) << rows;
        std::filesystem::rename(part, file);
    };
    const std::shared_ptr<const Stock> sample = stock_of("13800000011,10,101,1,\n", true);
    std::vector<std::string> log;
    write_version(1);
    StockSource source(sample, file, {}, [&](const std::string& line) { log.push_back(line); });
    // Until the first reload, the source serves the sample it was given.
    EXPECT_EQ(source.current(), sample);
    ASSERT_TRUE(source.reload());
    EXPECT_FALSE(source.current()->is_sample());

    std::atomic<bool> done = false;
    std::atomic<int> mixed = 0;
    std::atomic<int> requests = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            const int aa = pattern_type_index("AA");
            while (!done) {
                const std::shared_ptr<const Stock> stock = source.current();
                const StockPage page = stock->page(101, aa, 1, 100);
                std::set<std::string> notes;
                for (std::uint32_t index : page.entries) {
                    notes.insert(std::string(stock->note(stock->entries()[index])));
                }
                // A page from one version has 30 entries sharing one note. A different total or
                // two notes would mean a stock mixed from two files or an empty one.
                mixed += page.total != 30 || notes.size() != 1;
                ++requests;
            }
        });
    }
    for (int version = 2; version <= 60; ++version) {
        write_version(version);
        EXPECT_TRUE(source.reload()) << version;
        // At versions 5, 15 and so on up to 55, a header without city or price follows. The failed
        // reload must leave the version just loaded in place, and the next iteration writes a good
        // file again.
        if (version % 10 == 5) {  // a broken file in between keeps the stock
            std::ofstream(file, std::ios::binary) << "number,province\n";
            EXPECT_FALSE(source.reload());
        }
    }
    // Keeps the readers running until they have made at least 1000 requests between them.
    while (requests < 1000) {
        std::this_thread::yield();
    }
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mixed, 0);
    // Version 60 ends the loop with a good file, so the current note and the last log line both
    // come from that load.
    EXPECT_EQ(source.current()->note(source.current()->entries()[0]), "60");
    EXPECT_NE(log.back().find("30 rows read, 30 served, 0 refused"), std::string::npos);
    std::filesystem::remove(file);
}

TEST(StockSource, WatchesTheFileAndKeepsTheStockWhenANewFileIsBroken) {
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / "stock_source_watch.csv";
    // Clears any file a previous run left behind, so the first reload finds none.
    std::filesystem::remove(file);
    const std::shared_ptr<const Stock> sample = stock_of("13800000011,10,101,1,\n", true);
    // The source may log from its watch while this thread reads the log, so both sides lock the
    // mutex.
    std::mutex log_mutex;
    std::vector<std::string> log;
    StockSource source(sample, file, {}, [&](const std::string& line) {
        const std::lock_guard lock(log_mutex);
        log.push_back(line);
    });
    EXPECT_FALSE(source.reload());  // no file yet: the sample stays
    EXPECT_EQ(source.current(), sample);
    source.watch(std::chrono::milliseconds(10));
    // Polls up to 1000 times at 10 ms intervals, about ten seconds, and returns the condition's
    // last value.
    const auto wait_for = [&](auto condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    };
    std::ofstream(file, std::ios::binary) << kHeader << "13900000022,10,101,2,\n";
    ASSERT_TRUE(wait_for([&] { return !source.current()->is_sample(); }));
    const std::shared_ptr<const Stock> loaded = source.current();

    // This header names no price column, so the load fails and the earlier stock must stay
    // current.
    std::ofstream(file, std::ios::binary) << "number,province,city\n13900000033,10,101\n";
    ASSERT_TRUE(wait_for([&] {
        const std::lock_guard lock(log_mutex);
        return std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("not loaded: the header") != std::string::npos;
        });
    }));
    EXPECT_EQ(source.current(), loaded);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace quavik
