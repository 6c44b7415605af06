/*
 * Builds the stock's index: each entry is listed under every (city, type) pair it has, in one flat
 * array of entry indexes, with listing_starts_ giving each pair's range. Each range is ordered
 * cheapest first. The constructor does all the work with a two-pass counting sort, so listing(),
 * page() and city_types() only read arrays and never search. page_slice() turns a listing's length
 * and a requested page into the subspan that page() returns.
 */
#include "stock.h"

#include <algorithm>

#include "reference/reference_tables.h"

namespace quavik {

namespace {

// City IDs run from 101 to 996: a slot for each three-digit ID keeps the index a plain array.
constexpr int kFirstCity = 100;
// Slot 0 (city 100) stays empty, since slot_of() rejects 100 itself; IDs 101..999 take slots
// 1..899.
constexpr std::size_t kCitySlots = 900;
constexpr std::size_t kTypes = kPatternTypes.size();

// The index range of a city's listing of one type, or nothing for an ID outside the slots.
std::size_t slot_of(int city, int type_index) {
    if (city <= kFirstCity || city >= kFirstCity + static_cast<int>(kCitySlots) || type_index < 0 ||
        type_index >= static_cast<int>(kTypes)) {
        // One past the last slot marks an ID out of range; callers compare against kCitySlots *
        // kTypes and skip the entry or return an empty listing.
        return kCitySlots * kTypes;
    }
    return static_cast<std::size_t>(city - kFirstCity) * kTypes +
           static_cast<std::size_t>(type_index);
}

}  // namespace

PageSlice page_slice(std::size_t total, std::size_t requested, std::size_t per_page) {
    PageSlice slice;
    // Empty input or zero per page gives the default slice (page 1 of 0, no items) and avoids
    // dividing by zero.
    if (total == 0 || per_page == 0) {
        return slice;
    }
    // Ceiling division: 25 items at 10 a page make 3 pages. Requested 0 gives page 3, and
    // requested 5 wraps to (4 % 3) + 1 = 2. Page 3 starts at 20 with min(10, 5) = 5 items.
    slice.pages = (total + per_page - 1) / per_page;
    slice.page = requested == 0 ? slice.pages : (requested - 1) % slice.pages + 1;
    slice.first = (slice.page - 1) * per_page;
    slice.count = std::min(per_page, total - slice.first);
    return slice;
}

Stock::Stock(std::vector<StockEntry> entries, std::string notes, bool sample)
    : entries_(std::move(entries)), notes_(std::move(notes)), sample_(sample) {
    entries_.shrink_to_fit();
    notes_.shrink_to_fit();
    // Counting sort into one array of every (city, type) listing, then each listing by price.
    listing_starts_.assign(kCitySlots * kTypes + 1, 0);
    // The first pass counts each slot one position ahead, so the prefix sum below turns the counts
    // into start offsets and leaves the total in the last element.
    for (const StockEntry& entry : entries_) {
        for (std::size_t type = 0; type < kTypes; ++type) {
            if (has_pattern(entry.types, static_cast<int>(type))) {
                const std::size_t slot = slot_of(entry.city, static_cast<int>(type));
                if (slot < kCitySlots * kTypes) {
                    ++listing_starts_[slot + 1];
                }
            }
        }
    }
    for (std::size_t slot = 1; slot < listing_starts_.size(); ++slot) {
        listing_starts_[slot] += listing_starts_[slot - 1];
    }
    listing_.resize(listing_starts_.back());
    // The entries cheapest first, ties by number: filled in that order, every listing is too.
    // (The keys sit beside the indexes, so the sort reads no entry.)
    struct Key {
        std::uint64_t number;
        std::uint32_t price_fen;
        std::uint32_t index;
    };
    std::vector<Key> order(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        order[i] = {entries_[i].number, entries_[i].price_fen, static_cast<std::uint32_t>(i)};
    }
    // Ties break by number, and numbers are distinct, so the order is total and the unstable
    // std::sort still gives one result.
    std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
        return a.price_fen != b.price_fen ? a.price_fen < b.price_fen : a.number < b.number;
    });
    // Each slot's write position starts at its begin offset. Entries arrive in price order, so
    // every slot fills in that order.
    std::vector<std::uint32_t> next(listing_starts_.begin(), listing_starts_.end() - 1);
    for (const Key& key : order) {
        const StockEntry& entry = entries_[key.index];
        for (std::size_t type = 0; type < kTypes; ++type) {
            if (has_pattern(entry.types, static_cast<int>(type))) {
                const std::size_t slot = slot_of(entry.city, static_cast<int>(type));
                if (slot < kCitySlots * kTypes) {
                    listing_[next[slot]++] = key.index;
                }
            }
        }
    }
}

std::span<const std::uint32_t> Stock::listing(int city, int type_index) const {
    const std::size_t slot = slot_of(city, type_index);
    if (slot >= kCitySlots * kTypes) {
        return {};
    }
    return std::span<const std::uint32_t>(listing_).subspan(
        listing_starts_[slot], listing_starts_[slot + 1] - listing_starts_[slot]);
}

StockPage Stock::page(int city, int type_index, std::size_t requested, std::size_t per_page) const {
    const std::span<const std::uint32_t> all = listing(city, type_index);
    const PageSlice slice = page_slice(all.size(), requested, per_page);
    return {all.subspan(slice.first, slice.count), all.size(), slice.page, slice.pages};
}

PatternSet Stock::city_types(int city) const {
    PatternSet set = 0;
    for (std::size_t type = 0; type < kTypes; ++type) {
        if (!listing(city, static_cast<int>(type)).empty()) {
            // Bit i is set for each type index i whose listing is not empty.
            set = static_cast<PatternSet>(set | 1u << type);
        }
    }
    return set;
}

std::size_t Stock::held_bytes() const {
    // Capacities, not sizes, because shrink_to_fit is only a request and the arrays may still hold
    // more.
    return sizeof(*this) + entries_.capacity() * sizeof(StockEntry) + notes_.capacity() +
           (listing_.capacity() + listing_starts_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace quavik
