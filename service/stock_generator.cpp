/*
 * Generates a made-up stock CSV that is the same for a given count and seed. Every (city, pattern
 * type) pair of the reference tables gets an even share of the count. For each pair, numbers are
 * drawn with that type's shape at their end and kept only if the classifier agrees and the number
 * is not already taken; each kept number is priced and sometimes given a note. One SplitMix64
 * stream drives every choice, so the output depends on the exact order in which draws are made.
 */
#include "stock_generator.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pattern_classifier.h"
#include "reference/reference_tables.h"

namespace quavik {

namespace {

// clang-format off
constexpr std::string_view kPrefixes[] = {
    "130", "131", "132", "133", "134", "135", "136", "137", "138", "139",
    "147",
    "150", "151", "152", "153", "155", "156", "157", "158", "159",
    "166",
    "172", "173", "175", "176", "177", "178",
    "180", "181", "182", "183", "184", "185", "186", "187", "188", "189",
    "191", "198", "199",
};

// A number costs its type's base price plus up to four steps of a tenth of it.
struct TypeOffer {
    std::string_view type;
    // Whole yuan; a price is base + base / 10 * k for k in 0..4, e.g. at most 1880 + 188 * 4 =
    // 2632 for AAAA.
    int base_price;  // yuan
};

constexpr TypeOffer kTypeOffers[] = {
    {"AAAAA", 6800},
    {"AAAA",  1880},
    {"AAA",    380},
    {"AA",      60},
    {"ABC",    160},
    {"ABCD",   880},
    {"ABCDE", 3800},
    {"AABB",   680},
    {"ABAB",   580},
};

// Notes (UTF-8) of the rows that have one.
constexpr std::string_view kNotes[] = {
    "\xE5\x90\xAB\xE8\xAF\x9D\xE8\xB4\xB9" "100" "\xE5\x85\x83",                  // 含话费100元
    "\xE6\x9C\x80\xE4\xBD\x8E\xE6\xB6\x88\xE8\xB4\xB9" "58" "\xE5\x85\x83/\xE6\x9C\x88",  // 最低消费58元/月
    "\xE5\x8F\xAF\xE8\xBF\x87\xE6\x88\xB7",                                      // 可过户
    "\xE6\x96\xB0\xE5\x8D\xA1",                                                  // 新卡
};
// clang-format on
static_assert(std::size(kTypeOffers) == kPatternTypes.size());

constexpr std::string_view kHeader =
    "\xE5\x8F\xB7\xE7\xA0\x81,\xE7\x9C\x81\xE4\xBB\xBD"
    "id,\xE5\xB8\x82\xE5\x8C\xBA"
    "id,\xE4\xBB\xB7\xE6\xA0\xBC,\xE5\xA4\x87\xE6\xB3\xA8\r\n";  // 号码,省份id,市区id,价格,备注
// Caps the draws at this many per wanted number in a slot, so a slot whose draws keep failing ends
// short instead of looping forever.
constexpr int kTriesPerNumber = 200;

// SplitMix64: small, fast and the same everywhere (the standard engines' distributions are not).
class NumberGenerator {
  public:
    explicit NumberGenerator(std::uint64_t seed) : state_(seed) {}

    // Each call advances the state by a fixed step and mixes it, so a seed fixes the whole
    // sequence.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A value in [0, bound); the bias of the modulo is far below anything a page shows.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

  private:
    std::uint64_t state_;
};

// A number whose last digits have the shape `type`: distinct digits for distinct letters, or
// an ascending run.
std::string draw_number(std::string_view type, NumberGenerator& generator) {
    // A random prefix and random digits make eleven digits; the tail is then overwritten with the
    // type's shape.
    std::string number(kPrefixes[generator.below(std::size(kPrefixes))]);
    while (number.size() < 11) {
        number += static_cast<char>('0' + generator.below(10));
    }
    char letter_digits[5] = {};
    // Only ABC, ABCD and ABCDE have B and C at positions 1 and 2. AABB and ABAB do not, so they
    // take distinct random digits.
    const bool run = type.size() >= 3 && type[1] == 'B' && type[2] == 'C';
    // The start leaves room for the run: for ABCDE, below(6) gives 0..5, so the last digit is at
    // most 9. All five letters are filled, but only the first type.size() are read.
    const char run_start = static_cast<char>('0' + generator.below(10 - type.size() + 1));
    for (std::size_t letter = 0; letter < 5; ++letter) {
        if (run) {
            letter_digits[letter] = static_cast<char>(run_start + letter);
            continue;
        }
        char candidate = 0;
        // Rejects a digit already given to an earlier letter, so distinct letters get distinct
        // digits.
        do {
            candidate = static_cast<char>('0' + generator.below(10));
        } while (std::find(letter_digits, letter_digits + letter, candidate) !=
                 letter_digits + letter);
        letter_digits[letter] = candidate;
    }
    const std::size_t start = number.size() - type.size();
    for (std::size_t i = 0; i < type.size(); ++i) {
        // Letter A takes letter_digits[0] and so on; e.g. AABB with A=3 and B=8 ends in 3388.
        number[start + i] = letter_digits[type[i] - 'A'];
    }
    return number;
}

std::string price_text(int yuan, std::size_t cents) {
    std::string text = std::to_string(yuan);
    if (cents != 0) {
        // Here cents is only 0 or 50, which gives e.g. 1880.50.
        text += "." + std::to_string(cents);
    }
    return text;
}

}  // namespace

std::string generate_stock_csv(std::size_t count, std::uint64_t seed) {
    struct Place {
        int province;
        int city;
    };
    std::vector<Place> places;
    for (const Province& province : provinces()) {
        for (const City& city : province.cities) {
            places.push_back({province.id, city.id});
        }
    }
    const std::size_t slots = places.size() * std::size(kTypeOffers);
    NumberGenerator generator(seed);
    std::unordered_set<std::uint64_t> chosen;
    std::string csv(kHeader);
    // About 40 bytes per row is an estimate; the string still grows past it if needed.
    csv.reserve(count * 40 + csv.size());
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const Place& place = places[slot / std::size(kTypeOffers)];
        const TypeOffer& offer = kTypeOffers[slot % std::size(kTypeOffers)];
        const int type_index = pattern_type_index(offer.type);
        // Spreads count evenly: with count 100 and 30 slots, each slot wants 3 and the first 10
        // want 4.
        const std::size_t wanted = count / slots + (slot < count % slots ? 1 : 0);
        std::size_t made = 0;
        for (int tries = 0; made < wanted && tries < kTriesPerNumber * static_cast<int>(wanted);
             ++tries) {
            std::string number = draw_number(offer.type, generator);
            // The classifier must confirm the type, and the number must be new across the whole
            // stock, keyed by its numeric value.
            if (!has_pattern(classify_number_patterns(number), type_index) ||
                !chosen.insert(std::stoull(number)).second) {
                continue;
            }
            const int price =
                offer.base_price + offer.base_price / 10 * static_cast<int>(generator.below(5));
            // Half a yuan is added one draw in four.
            const std::size_t cents = generator.below(4) == 0 ? 50 : 0;
            // Only 4 of 20 equal outcomes pick a note, so about one row in five has one.
            const std::size_t note = generator.below(5 * std::size(kNotes));
            csv += number + "," + std::to_string(place.province) + "," +
                   std::to_string(place.city) + "," + price_text(price, cents) + "," +
                   (note < std::size(kNotes) ? std::string(kNotes[note]) : std::string()) + "\r\n";
            ++made;
        }
    }
    return csv;
}

}  // namespace quavik
