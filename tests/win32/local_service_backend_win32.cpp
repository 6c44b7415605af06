// The Windows launcher for the shared launcher tests, and its command line.
#include <gtest/gtest.h>

#include <memory>

#include "backends/win32/local_service.h"

namespace quavik {

std::unique_ptr<LocalService> make_local_service(const std::filesystem::path& program) {
    return std::make_unique<win32::Win32LocalService>(program);
}

std::filesystem::path fake_service_program() {
    return QUAVIK_FAKE_SERVICE;
}

namespace {

// Each argument as the C runtime reads it back (CommandLineToArgvW's rules).
TEST(CommandLineArgument, ReadsBackAsGiven) {
    struct Row {
        const char* name;
        const wchar_t* argument;
        const wchar_t* written;
    };
    const Row rows[] = {
        {"plain", L"stock.csv", L"stock.csv"},
        {"empty", L"", L"\"\""},
        {"a space", L"C:\\my stock\\a.csv", L"\"C:\\my stock\\a.csv\""},
        {"a quote", L"a\"b", L"\"a\\\"b\""},
        {"backslashes before a quote", L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {"a trailing backslash in quotes", L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {"backslashes alone stay", L"C:\\dir\\a.csv", L"C:\\dir\\a.csv"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(win32::command_line_argument(row.argument), row.written);
    }
}

}  // namespace
}  // namespace quavik
