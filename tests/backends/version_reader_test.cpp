// The reader beneath the system functions, on bytes in memory: truncation at every length,
// damaged lengths anywhere in a tree, and the inputs fuzzing has found (tests/data/version).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/pe_builder.h"
#include "version_api.h"
#include "version_block.h"
#include "version_resource.h"
#include "version_tree.h"

namespace quavik {
namespace {

using testing::Bytes;

// Asks a block every kind of question; the answers must point inside the block.
void query_everything(const Bytes& tree) {
    // The tree is copied into a block sized for it, as GetFileVersionInfo would fill one; a tree
    // the writer refuses is skipped rather than failed, because damaged inputs only have to be
    // handled safely, not read.
    Bytes block(version::version_block_size(tree.size()));
    if (!version::write_version_block(tree, block.data(), block.size())) {
        return;
    }
    // The paths cover the root, the translation table, a string table, values under two table
    // keys, and a six-level path that no tree has.
    for (const char* sub_block :
         {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo", "\\StringFileInfo\\080404b0",
          "\\StringFileInfo\\080404b0\\ProductName", "\\StringFileInfo\\040904b0\\CompanyName",
          "\\StringFileInfo\\080404b0\\Comments", "\\a\\b\\c\\d\\e\\f"}) {
        void* found = nullptr;
        UINT length = 0;
        // Only answers that succeed are checked: the pointer must not be before the block, and
        // pointer plus length must not pass the block's end.
        if (VerQueryValueA(block.data(), sub_block, &found, &length)) {
            const auto* at = static_cast<const std::uint8_t*>(found);
            ASSERT_GE(at, block.data()) << sub_block;
            ASSERT_LE(at + length, block.data() + block.size()) << sub_block;
        }
    }
}

TEST(VersionReaderTest, EveryPrefixOfAnImageIsReadSafely) {
    const Bytes tree = testing::build_version_resource(testing::typical_version_spec());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        const testing::PeImage image =
            testing::build_pe_with_version(testing::typical_version_spec(), wide);
        // The test holds that the tree becomes findable exactly when the prefix reaches the end of
        // the tree, with image.data[0] as the tree's offset in the image; any shorter prefix must
        // give nothing, never a partial tree.
        const std::size_t needed = image.data[0] + tree.size();
        for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
            const version::MemorySource source(std::span(image.bytes.data(), length));
            const auto found = version::find_version_tree(source);
            ASSERT_EQ(found.has_value(), length >= needed) << "prefix of " << length << " bytes";
            if (found) {
                // A tree that is found must be the same bytes as the one built into the image.
                ASSERT_EQ(*found, tree);
            }
        }
    }
    // An ELF file that carries the same tree in its version section is cut short at every length
    // in the same way.
    testing::ElfSpec layout;
    layout.version_section = tree;
    const Bytes elf = testing::build_elf(layout).bytes;
    for (std::size_t length = 0; length <= elf.size(); ++length) {
        const version::MemorySource source(std::span(elf.data(), length));
        // The section headers come last, so only the whole file has them all.
        ASSERT_EQ(version::find_version_tree(source).has_value(), length == elf.size())
            << "prefix of " << length << " bytes";
    }
}

TEST(VersionReaderTest, DamagedLengthsAnywhereInATreeAreSafe) {
    // Every 16-bit word of a valid tree set to lengths that matter: too short for a header,
    // odd, exactly the rest, past the end.
    const Bytes tree = testing::build_version_resource(testing::typical_version_spec());
    // The values tried are 0, 1, 5, 6 and 7 around the six-byte header; size - at, so that a
    // length read at this word reaches exactly the tree's end; one byte past that; and 0xFFFF. For
    // example, a 400-byte tree damaged at offset 100 tries 300 and 301.
    const std::uint16_t size = static_cast<std::uint16_t>(tree.size());
    for (std::size_t at = 0; at + 2 <= tree.size(); at += 2) {
        for (const std::uint16_t value :
             {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{5}, std::uint16_t{6},
              std::uint16_t{7}, static_cast<std::uint16_t>(size - at),
              static_cast<std::uint16_t>(size - at + 1), std::uint16_t{0xFFFF}}) {
            Bytes damaged = tree;
            testing::put_u16(damaged, at, value);
            SCOPED_TRACE(testing::get_u16(tree, at));
            (void)version::VersionTree(damaged).is_well_formed();
            // A fatal assertion inside query_everything returns only from that helper, so the test
            // checks HasFatalFailure itself to stop at the first broken case and name the word and
            // the value.
            query_everything(damaged);
            if (HasFatalFailure()) {
                FAIL() << "word at " << at << " set to " << value;
            }
        }
    }
}

TEST(VersionReaderTest, InputsFoundByFuzzing) {
    const std::filesystem::path folder = std::filesystem::path(QUAVIK_TEST_DATA) / "version";
    // Asserting that the folder exists keeps a missing folder from passing with no inputs read.
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream stream(entry.path(), std::ios::binary);
        const Bytes input((std::istreambuf_iterator<char>(stream)),
                          std::istreambuf_iterator<char>());
        const version::MemorySource source(input);
        // Each input is tried first as a file to search for a tree, and then, when it is no larger
        // than kMaxTreeSize, as a tree itself.
        if (const auto tree = version::find_version_tree(source)) {
            query_everything(*tree);
        }
        if (input.size() <= version::kMaxTreeSize) {
            query_everything(input);
        }
    }
}

}  // namespace
}  // namespace quavik
