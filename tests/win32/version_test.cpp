// The version record read through the system's own GetFileVersionInfoA, VerQueryValueA and
// VerLanguageNameA: the program's executable with its version resource, and copies of this test
// program that the system's resource writer gave the version resources of pe_builder.h. This
// file keeps its literals in UTF-8 (the fixtures of pe_builder.h are UTF-8); what a record holds
// is program text, GBK, so expectations are converted first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/version_info.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/version_members.h"
#include "text/code_page.h"
#include "version_api.h"

namespace quavik {
namespace {

using testing::build_version_resource;
using testing::Bytes;
using testing::typical_version_spec;
using testing::VersionSpec;

// The program's executable in the build tree; tests that read it need the program built first.
constexpr const char* kOwnExecutable = QUAVIK_BINARY_DIR "/quavik.exe";

// UTF-8 to the program's text encoding.
std::string program_text(std::string_view utf8) {
    // On a failed conversion the expectation fails here, and the empty text returned makes the
    // later comparison fail as well.
    const std::optional<std::string> text =
        convert_code_page(utf8, kCodePageUtf8, kProgramCodePage);
    EXPECT_TRUE(text.has_value()) << utf8;
    return text.value_or("");
}

std::string language_name(DWORD language) {
    // Zeroed so that a failed VerLanguageNameA leaves an empty name.
    char name[256] = {};
    VerLanguageNameA(language, name, sizeof name);
    return name;
}

using testing::kMembers;
using testing::MemberExpectation;
using testing::TempDir;

// A copy of this test program whose only resource is the version resource of `layout`,
// written by the system (UpdateResource), so the image is one the system itself made.
std::string with_version(const TempDir& dir, std::string_view name, const VersionSpec& layout) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::filesystem::path file = dir.path() / name;
    // overwrite_existing lets a second call with the same name replace an earlier copy.
    std::filesystem::copy_file(self, file, std::filesystem::copy_options::overwrite_existing);
    Bytes resource = build_version_resource(layout);
    // TRUE deletes the copy's existing resources, so the version resource becomes its only one.
    HANDLE update = BeginUpdateResourceA(file.string().c_str(), TRUE);
    EXPECT_NE(update, nullptr) << "cannot update " << file;
    if (update != nullptr) {
        // Type 16 is RT_VERSION; the resource is stored as ID 1 under language 0x0804.
        EXPECT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), 0x0804,
                                    resource.data(), static_cast<DWORD>(resource.size())));
        // FALSE writes the changes into the file; if the update could not start, the unchanged
        // copy is still returned and the read that follows fails.
        EXPECT_TRUE(EndUpdateResourceA(update, FALSE));
    }
    return file.string();
}

class Win32VersionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no GBK expectation is checked under
        // another code page.
        ASSERT_EQ(GetACP(), 936u) << "run the Windows tests under a Chinese locale (code page 936)";
    }
    // gtest builds a new fixture for each test, so each test gets its own temporary directory.
    TempDir dir_;
};

TEST_F(Win32VersionTest, ReadsTheProgramsOwnExecutable) {
    FileVersionInfo record;
    ASSERT_TRUE(read_file_version_info(kOwnExecutable, record)) << kOwnExecutable;
    const std::string title = program_text("Quavik靓号选号KM1.0");
    const std::string credit = program_text("By：Quavik工作室 QQ:10086100");
    struct Expected {
        const char* name;
        OwnedText FileVersionInfo::*member;
        std::string text;
    };
    // Pointers to members let one loop check each member by name.
    const Expected expected[] = {
        {"FileVersion", &FileVersionInfo::FileVersion, "1.0.0.0"},
        {"ProductVersion", &FileVersionInfo::ProductVersion, "1.0.0.0"},
        {"FileDescription", &FileVersionInfo::FileDescription, title},
        {"ProductName", &FileVersionInfo::ProductName, title},
        {"CompanyName", &FileVersionInfo::CompanyName, credit},
        {"Comments", &FileVersionInfo::Comments, credit},
        {"Language", &FileVersionInfo::Language, language_name(0x04B00804)},
        // Not in the resource: present and empty.
        {"InternalName", &FileVersionInfo::InternalName, ""},
        {"LegalTrademarks", &FileVersionInfo::LegalTrademarks, ""},
        {"OriginalFilename", &FileVersionInfo::OriginalFilename, ""},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // A null member means absent; each row here requires the member present, even when its
        // text is empty.
        ASSERT_NE((record.*e.member).get(), nullptr);
        EXPECT_EQ(member_text(record.*e.member), e.text);
    }
    EXPECT_FALSE(member_text(record.Language).empty());
    EXPECT_TRUE(std::string_view(member_text(record.LegalCopyright)).ends_with(credit));
    // The banner is the title and the version joined by one space.
    EXPECT_EQ(version_banner(record), title + " 1.0.0.0");
}

TEST_F(Win32VersionTest, OwnExecutableCarriesTheFixedPartAndTheTranslation) {
    DWORD handle = 0;
    // handle receives a value that GetFileVersionInfoA takes back; size is the bytes the whole
    // version block needs.
    const DWORD size = GetFileVersionInfoSizeA(kOwnExecutable, &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(kOwnExecutable, handle, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed part, a VS_FIXEDFILEINFO.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // 0xFEEF04BD is the signature a VS_FIXEDFILEINFO carries.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    // Low word 0x0804 is the language and high word 0x04B0 (1200) the code page, the same pair the
    // Language row names.
    EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04B00804u);
}

TEST_F(Win32VersionTest, FillsEveryMemberFromAVersionResource) {
    const std::string file = with_version(dir_, "typical.exe", typical_version_spec());
    FileVersionInfo record;
    ASSERT_TRUE(read_file_version_info(file.c_str(), record));
    EXPECT_EQ(member_text(record.FileVersion), "1.2.3.4");
    EXPECT_EQ(member_text(record.CompanyName), program_text("示例公司"));
    EXPECT_EQ(member_text(record.FileDescription), program_text("示例程序"));
    EXPECT_EQ(member_text(record.InternalName), "sample");
    EXPECT_EQ(member_text(record.LegalCopyright), program_text("版权所有 (C) 2024"));
    EXPECT_EQ(member_text(record.OriginalFilename), "sample.exe");
    EXPECT_EQ(member_text(record.ProductName), program_text("示例产品"));
    EXPECT_EQ(member_text(record.ProductVersion), "5.6.7.8");
    EXPECT_EQ(member_text(record.Comments), program_text("注释"));
    EXPECT_EQ(member_text(record.Language), language_name(0x04B00804));
    // "™" has no GBK form: the system writes a default character instead, so the text is there.
    EXPECT_TRUE(std::string_view(member_text(record.LegalTrademarks)).starts_with("Sample"));
}

// With no Translation entry the 040904E4 table is read, even though a second table exists.
TEST_F(Win32VersionTest, WithoutTranslationTheUsEnglishTableIsRead) {
    VersionSpec layout;
    layout.tables = {{"040904E4", {{"FileVersion", "9.8.7.6"}, {"ProductName", "Other"}}},
                     {"080404B0", {{"FileVersion", "1.1.1.1"}}}};
    const std::string file = with_version(dir_, "untranslated.exe", layout);
    FileVersionInfo record;
    ASSERT_TRUE(read_file_version_info(file.c_str(), record));
    EXPECT_EQ(member_text(record.FileVersion), "9.8.7.6");
    EXPECT_EQ(member_text(record.ProductName), "Other");
    ASSERT_NE(record.Language.get(), nullptr);
    // Without a translation there is no language to name, yet Language is present with empty text.
    EXPECT_EQ(member_text(record.Language), "");
}

TEST_F(Win32VersionTest, FailedReadLeavesEveryMemberAbsent) {
    // A file that is not an executable and a path that does not exist both make the read fail.
    const std::string text_file = dir_.write("notes.txt", Bytes{'n', 'o', 't', '\n'});
    const std::string missing =
        (std::filesystem::temp_directory_path() / "quavik-none.exe").string();
    for (const std::string& file : {text_file, missing}) {
        SCOPED_TRACE(file);
        FileVersionInfo record;
        // A successful read fills the members first, so the check below shows that a failed read
        // clears old values rather than keeping them.
        ASSERT_TRUE(read_file_version_info(kOwnExecutable, record));
        EXPECT_FALSE(read_file_version_info(file.c_str(), record));
        for (const MemberExpectation& m : kMembers) {
            EXPECT_EQ((record.*m.member).get(), nullptr) << m.name;
        }
    }
}

TEST_F(Win32VersionTest, ReadsAFileInAFolderNamedOutsideTheAnsiCodePage) {
    // "Őő" has no GBK form: a name converted to the ANSI code page on the way would lose it.
    const std::filesystem::path folder = dir_.path() / L"\u0150\u0151";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "quavik.exe";
    std::filesystem::copy_file(kOwnExecutable, file);
    FileVersionInfo record;
    // The folder is passed as a filesystem path, not narrowed to a char string, so its name stays
    // intact.
    ASSERT_TRUE(read_file_version_info(file, record));
    EXPECT_EQ(member_text(record.FileVersion), "1.0.0.0");
    EXPECT_EQ(member_text(record.ProductName), program_text("Quavik靓号选号KM1.0"));
}

// A second read into a filled record must give the same texts, with nothing doubled or left over
// from the first.
TEST_F(Win32VersionTest, ReadingTwiceGivesTheSameTexts) {
    FileVersionInfo record;
    ASSERT_TRUE(read_file_version_info(kOwnExecutable, record));
    std::vector<std::string> first;
    for (const MemberExpectation& m : kMembers) {
        // Texts are copied into strings before the second read, which may replace the members'
        // storage.
        first.emplace_back(member_text(record.*m.member));
    }
    ASSERT_TRUE(read_file_version_info(kOwnExecutable, record));
    // first was filled in kMembers order, so index i pairs each member with its earlier text.
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        EXPECT_EQ(member_text(record.*kMembers[i].member), first[i]) << kMembers[i].name;
    }
}

}  // namespace
}  // namespace quavik
