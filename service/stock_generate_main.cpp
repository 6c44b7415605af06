// quavik-stock-generate: writes a made-up stock file, the same bytes on every run.
//
//   quavik-stock-generate OUTPUT [COUNT [SEED]]
//
// Without COUNT and SEED it writes the bundled sample, which the build embeds in the service.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "stock_generator.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: quavik-stock-generate OUTPUT [COUNT [SEED]]\n";
        return 2;
    }
    std::size_t count = quavik::kSampleNumbers;
    std::uint64_t seed = quavik::kSampleSeed;
    try {
        if (argc > 2) {
            count = static_cast<std::size_t>(std::stoull(argv[2]));
        }
        if (argc > 3) {
            seed = std::stoull(argv[3]);
        }
    } catch (const std::exception&) {
        std::cerr << "quavik-stock-generate: COUNT and SEED are numbers\n";
        return 2;
    }
    const std::string csv = quavik::generate_stock_csv(count, seed);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out.write(csv.data(), static_cast<std::streamsize>(csv.size())) || !out.flush()) {
        std::cerr << "quavik-stock-generate: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
