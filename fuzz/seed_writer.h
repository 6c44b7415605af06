#pragma once
// What every seed writer does: it takes the folder to write into from its one argument and
// writes each seed there as a file of its own.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace quavik::fuzz {

// The folder given as the only argument; nothing, after the usage on standard error, otherwise.
inline std::optional<std::string> seed_folder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return std::nullopt;
    }
    return std::string(argv[1]);
}

// Writes `bytes` as <folder>/<name>; false when the file could not be written whole.
inline bool write_seed(const std::string& folder, const std::string& name, std::string_view bytes) {
    std::ofstream stream(folder + "/" + name, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stream.good();
}

}  // namespace quavik::fuzz
