#pragma once
// Made-up stock files: the bundled sample (written at build time by quavik-stock-generate) and
// the large stocks of the benchmark. The same bytes on every run and every machine.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quavik {

// The seed of the bundled sample.
constexpr std::uint64_t kSampleSeed = 2024;
// Numbers in the bundled sample: a few of every type in every city.
constexpr std::size_t kSampleNumbers = 7000;

// A stock file (UTF-8, Chinese header, CR LF) of `count` distinct numbers, spread evenly over
// every city of the reference tables and the nine pattern types: each number is drawn so that it
// has the type it was drawn for (it may have others too), with a price that follows the type
// and, on about one row in five, a note.
std::string generate_stock_csv(std::size_t count, std::uint64_t seed);

}  // namespace quavik
