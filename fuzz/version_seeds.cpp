// Writes seed inputs for version_fuzzer into the folder given as the argument: PE32 and
// PE32+ images, ELF files and bare VS_VERSIONINFO trees, made by the test fixture builders.
#include <optional>
#include <string>
#include <string_view>

#include "seed_writer.h"
#include "support/pe_builder.h"

namespace {

using namespace quavik::testing;

// Views the builder's byte buffer as characters for the shared writer. Calls in main resolve to
// this overload.
bool write_seed(const std::string& folder, const std::string& name, const Bytes& bytes) {
    return quavik::fuzz::write_seed(
        folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> given = quavik::fuzz::seed_folder(argc, argv);
    if (!given) {
        return 2;
    }
    const std::string& folder = *given;
    // A version tree with a single string table holding only FileVersion.
    VersionSpec bare;
    bare.tables = {{"040904E4", {{"FileVersion", "1.0"}}}};
    VersionSpec many = typical_version_spec();
    // The typical spec with its translation list replaced by three pairs.
    many.translations = {{0x0409, 0x04E4}, {0x0804, 0x04B0}, {0x0000, 0x0000}};
    ElfSpec elf64;
    elf64.version_section = build_version_resource(typical_version_spec());
    // Copied from elf64, so it carries the same version section. Only its width and byte order
    // change.
    ElfSpec elf32_big = elf64;
    elf32_big.wide = false;
    elf32_big.big_endian = true;

    bool ok = true;
    ok &= write_seed(folder, "pe32.dll", build_pe_with_version(typical_version_spec()).bytes);
    // The same spec as pe32.dll, with true as the builder's second argument.
    ok &= write_seed(folder, "pe32plus.dll",
                     build_pe_with_version(typical_version_spec(), true).bytes);
    // The one-entry spec inside an image.
    ok &= write_seed(folder, "pe32-bare.exe", build_pe_with_version(bare).bytes);
    ok &= write_seed(folder, "elf64.bin", build_elf(elf64).bytes);
    ok &= write_seed(folder, "elf32-big.bin", build_elf(elf32_big).bytes);
    // Version trees written bare, with no image around them.
    ok &= write_seed(folder, "tree.bin", build_version_resource(typical_version_spec()));
    ok &= write_seed(folder, "tree-many.bin", build_version_resource(many));
    // Returns 0 only if every seed was written whole.
    return ok ? 0 : 1;
}
