// version_dump FILE...: prints what our reader finds in each file's version resource, one
// "key=value" per line, for scripts/compare-version-resources.sh to hold against an independent
// reader. The record's members come from read_file_version_info; the fixed part and the
// translation table straight from the system functions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/version_info.h"
#include "version_api.h"

namespace {

// Pairs a printed key with a pointer to the FileVersionInfo member that holds its text, so dump
// walks the record with one loop, in the order kMembers lists them.
struct Member {
    const char* name;
    quavik::OwnedText quavik::FileVersionInfo::*member;
};
// clang-format off
constexpr Member kMembers[] = {
    {"FileVersion",      &quavik::FileVersionInfo::FileVersion},
    {"FileDescription",  &quavik::FileVersionInfo::FileDescription},
    {"InternalName",     &quavik::FileVersionInfo::InternalName},
    {"CompanyName",      &quavik::FileVersionInfo::CompanyName},
    {"LegalCopyright",   &quavik::FileVersionInfo::LegalCopyright},
    {"LegalTrademarks",  &quavik::FileVersionInfo::LegalTrademarks},
    {"OriginalFilename", &quavik::FileVersionInfo::OriginalFilename},
    {"ProductName",      &quavik::FileVersionInfo::ProductName},
    {"ProductVersion",   &quavik::FileVersionInfo::ProductVersion},
    {"Language",         &quavik::FileVersionInfo::Language},
    {"Comments",         &quavik::FileVersionInfo::Comments},
};
// clang-format on

std::uint32_t word(const void* at, std::size_t index) {
    // Copies four bytes instead of casting, so a value at any alignment can be read; the bytes are
    // taken in host order, as the index-th 32-bit word counted from at.
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const unsigned char*>(at) + 4 * index, sizeof value);
    return value;
}

void dump(const char* file) {
    std::printf("file=%s\n", file);
    quavik::FileVersionInfo record;
    const bool found = quavik::read_file_version_info(file, record);
    std::printf("result=%d\n", found ? 1 : 0);
    if (!found) {
        return;
    }
    for (const Member& m : kMembers) {
        std::printf("%s=%s\n", m.name, quavik::member_text(record.*m.member).data());
    }
    // The reader's result is already printed by now, so a file our reader accepts but the system
    // refuses still has its members listed; a zero size ends the dump here.
    const DWORD size = GetFileVersionInfoSizeA(file, nullptr);
    std::vector<unsigned char> block(size);
    if (size == 0 || !GetFileVersionInfoA(file, 0, size, block.data())) {
        return;
    }
    void* value = nullptr;
    UINT length = 0;
    // 52 bytes is the whole fixed part, thirteen 32-bit words; words 2 and 3 hold the file version
    // and 4 and 5 the product version, high half first, so 0x00010000 followed by 0 prints as
    // 1.0.0.0.
    if (VerQueryValueA(block.data(), "\\", &value, &length) && length >= 52) {
        std::printf("Fixed=%u.%u.%u.%u/%u.%u.%u.%u\n", word(value, 2) >> 16,
                    word(value, 2) & 0xFFFF, word(value, 3) >> 16, word(value, 3) & 0xFFFF,
                    word(value, 4) >> 16, word(value, 4) & 0xFFFF, word(value, 5) >> 16,
                    word(value, 5) & 0xFFFF);
    }
    // The key is printed even when the query fails, so the comparing script still gets the line,
    // with an empty value.
    std::printf("Translation=");
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length)) {
        // length counts bytes and each entry takes four; the low half is the language and the high
        // half the code page, so 0x04B00804 prints as 0804:04b0, and a trailing partial entry is
        // skipped.
        for (UINT i = 0; i + 4 <= length; i += 4) {
            std::printf("%s%04x:%04x", i == 0 ? "" : " ", word(value, i / 4) & 0xFFFF,
                        word(value, i / 4) >> 16);
        }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        dump(argv[i]);
    }
    return 0;
}
