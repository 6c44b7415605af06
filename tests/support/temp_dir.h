#pragma once
// A folder of its own under the test temporary folder, removed with everything written to it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quavik::testing {

class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "quavik-test") {
        // A name no other test process uses: a random number and a counter, retried while
        // taken. (No clock: <chrono> holds a text the Windows build's GBK literals cannot.)
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto base = std::filesystem::path(::testing::TempDir());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto stamp = (static_cast<std::uint64_t>(random()) << 32) | random();
            path_ = base / (std::string(prefix) + "-" + std::to_string(stamp) + "-" +
                            std::to_string(counter++));
            std::error_code error;
            if (std::filesystem::create_directory(path_, error)) {
                return;
            }
        }
        ADD_FAILURE() << "cannot create a temporary folder in " << base;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to `name` in the folder and returns the file's path.
    template <typename Byte>
    std::string write(std::string_view name, const std::vector<Byte>& bytes) const {
        return write_text(
            name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::string write_text(std::string_view name, std::string_view text) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        EXPECT_TRUE(stream.good()) << "cannot write " << file;
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace quavik::testing
