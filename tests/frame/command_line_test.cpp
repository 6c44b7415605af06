// The command line: which arguments open the window, print the usage or the version, or are
// refused; what goes to which stream, and the exit codes.
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavik {
namespace {

// These two names only appear as text in the usage; no file is read.
constexpr SettingsFileNames kFiles{"~/user.conf", "/etc/system.conf"};

// Takes the vector by value and puts a program name in front, where argv[0] would be, so the cases
// list only the arguments.
CommandLine read(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "quavik");
    return read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTest, ReadsOptionsAndRefusesEverythingElse) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        CommandLineAction action;
        std::string bad_argument;
    };
    // Help wins over version in either order, but any bad argument, even one after --help, makes
    // the whole line bad usage; bad_argument holds the first bad one, exactly as typed, even when
    // it is empty.
    const Case cases[] = {
        {"no arguments", {}, CommandLineAction::open_window, ""},
        {"long help", {"--help"}, CommandLineAction::print_usage, ""},
        {"short help", {"-h"}, CommandLineAction::print_usage, ""},
        {"version", {"--version"}, CommandLineAction::print_version, ""},
        {"help wins, either order", {"--version", "--help"}, CommandLineAction::print_usage, ""},
        {"help before version", {"--help", "--version"}, CommandLineAction::print_usage, ""},
        {"unknown option", {"--verbose"}, CommandLineAction::bad_usage, "--verbose"},
        {"no abbreviations", {"--vers"}, CommandLineAction::bad_usage, "--vers"},
        {"options are whole", {"--version=1"}, CommandLineAction::bad_usage, "--version=1"},
        {"single dash", {"-"}, CommandLineAction::bad_usage, "-"},
        {"empty argument", {""}, CommandLineAction::bad_usage, ""},
        {"a plain argument", {"10"}, CommandLineAction::bad_usage, "10"},
        {"toolkit options are not ours",
         {"--display=:0"},
         CommandLineAction::bad_usage,
         "--display=:0"},
        // A bad argument anywhere spoils the line, even after --help.
        {"bad after help", {"--help", "-x"}, CommandLineAction::bad_usage, "-x"},
        {"first bad one named", {"-x", "-y"}, CommandLineAction::bad_usage, "-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine command = read(c.arguments);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.bad_argument, c.bad_argument);
    }
}

TEST(CommandLineTest, UsageNamesOptionsEnvironmentAndSettingsFiles) {
    const std::string usage = usage_text(kFiles);
    // Each of these must appear somewhere in the usage: both options, both environment variables,
    // the three settings keys, the words local and bundled, and both settings file names.
    for (const char* part : {"Usage: quavik", "--help", "--version", "QUAVIK_SEARCH_HOST",
                             "QUAVIK_UPDATE_HOST", "search_host", "update_host", "stock_file",
                             "local", "bundled", "~/user.conf", "/etc/system.conf"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(usage.find(part), std::string::npos);
    }
    // Plain ASCII: the same bytes in every code page the program may print in.
    for (const char c : usage) {
        // Any byte other than a newline or printable ASCII fails; where char is signed, bytes from
        // 0x80 up are negative and fail the lower bound.
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }
}

TEST(CommandLineTest, HelpGoesToStandardOutputWithExitZero) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A path that does not exist shows that printing the usage reads no file; the usage goes only
    // to standard output and the status is kExitSuccess.
    const int status = answer_command_line(read({"--help"}), "/nonexistent/quavik", kFiles);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), usage_text(kFiles));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, kExitSuccess);
}

TEST(CommandLineTest, BadUsageGoesToStandardErrorWithExitTwo) {
    struct Case {
        const char* name;
        const char* argument;
        std::string complaint;
    };
    // Unknown options and plain arguments get different complaints, and the complaint comes before
    // the full usage. The escape byte is shown as '?', and a long option is cut to its first 64
    // characters ("--" and 62 a's), followed by an ellipsis.
    const Case cases[] = {
        {"option", "--frobnicate", "quavik: unknown option '--frobnicate'\n"},
        {"argument", "extra", "quavik: unexpected argument 'extra'\n"},
        // Whatever was typed comes back bounded and without control characters.
        {"escape sequence", "--\x1b[2Jx", "quavik: unknown option '--?[2Jx'\n"},
        // The literal is in the program's encoding, as the quoting writes it (UTF-8 or GBK).
        {"long", "--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "quavik: unknown option '--" + std::string(62, 'a') + "…'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Nothing may go to standard output, everything goes to standard error, and the status is
        // kExitBadUsage.
        const int status = answer_command_line(read({c.argument}), "/nonexistent/quavik", kFiles);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.complaint + usage_text(kFiles));
        EXPECT_EQ(status, kExitBadUsage);
    }
}

TEST(CommandLineTest, UnreadableVersionExitsOne) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // --version reads the named executable; when that file does not exist, nothing is printed on
    // standard output, the error names the path, and the status is kExitVersionUnreadable.
    const int status = answer_command_line(read({"--version"}), "/nonexistent/quavik", kFiles);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("/nonexistent/quavik"),
              std::string::npos);
    EXPECT_EQ(status, kExitVersionUnreadable);
}

}  // namespace
}  // namespace quavik
