#pragma once
// The numbers the service offers: one loaded stock, immutable once built, indexed by city and
// pattern type. A request takes a shared pointer to the stock it answers from, so a reload
// that replaces the stock never changes one under a request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_classifier.h"

namespace quavik {

// One number of the stock. Prices are in fen (hundredths of a yuan): exact, and the same on
// every machine.
struct StockEntry {
    std::uint64_t number = 0;       // eleven digits
    std::uint32_t price_fen = 0;    //
    std::uint32_t note_offset = 0;  // into the stock's notes
    std::uint16_t note_length = 0;  // bytes; 0 for none
    std::uint16_t city = 0;         // the city's ID, 101..996
    PatternSet types = 0;           // every pattern type the number has
};

// The numbers of one city and type that one page shows.
struct StockPage {
    std::span<const std::uint32_t> entries;  // indexes into Stock::entries()
    std::size_t total = 0;                   // numbers of that city and type
    std::size_t page = 1;                    // 1-based, after wrapping
    std::size_t pages = 0;                   // 0 when there is no number
};

// Which page is shown when page `requested` (1-based; anything past the last wraps round, 0
// stands for the last) of `total` items is asked for, `per_page` to a page.
struct PageSlice {
    std::size_t page = 1;
    std::size_t pages = 0;
    std::size_t first = 0;  // index of the page's first item
    std::size_t count = 0;  // items on the page
};
PageSlice page_slice(std::size_t total, std::size_t requested, std::size_t per_page);

class Stock {
  public:
    // Builds a stock of `entries` (distinct numbers, their types already set; `notes` holds the
    // bytes their notes point at). `sample` marks the bundled sample.
    Stock(std::vector<StockEntry> entries, std::string notes, bool sample);

    std::span<const StockEntry> entries() const { return entries_; }
    std::string_view note(const StockEntry& entry) const {
        return std::string_view(notes_).substr(entry.note_offset, entry.note_length);
    }
    bool is_sample() const { return sample_; }

    // The numbers of `city` with type kPatternTypes[type_index], cheapest first, ties by number.
    std::span<const std::uint32_t> listing(int city, int type_index) const;
    // The page `requested` of that listing (see page_slice).
    StockPage page(int city, int type_index, std::size_t requested, std::size_t per_page) const;
    // The types of which `city` has at least one number.
    PatternSet city_types(int city) const;

    // The bytes the stock holds (its arrays' capacities), for the load report and the benchmark.
    std::size_t held_bytes() const;

  private:
    std::vector<StockEntry> entries_;
    std::string notes_;
    bool sample_;
    // For each city slot and type, a range of listing_: begin at [slot * types + type], end at
    // the next element.
    std::vector<std::uint32_t> listing_;
    std::vector<std::uint32_t> listing_starts_;
};

}  // namespace quavik
