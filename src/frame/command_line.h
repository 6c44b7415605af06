#pragma once
// The program's command line: --help, --version, or nothing at all (the window). The usage text
// lives here once for every build; each entry point names its own settings files.
#include <cstdio>
#include <string>
#include <string_view>

namespace quavik {

// Exit codes of the program, as the manual page lists them. A fatal error ends the process
// with -1 (fatal_error), which a POSIX shell sees as 255.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitVersionUnreadable = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitFatal = -1;

enum class CommandLineAction {
    open_window,    // no arguments: the program's job
    print_usage,    // -h, --help
    print_version,  // --version
    bad_usage,      // anything else
};

struct CommandLine {
    CommandLineAction action = CommandLineAction::open_window;
    std::string bad_argument;  // the first argument not understood, for bad_usage
};

// Reads argv[1..argc-1]. Any argument that is not an option of the program makes the whole
// line bad usage, wherever it stands; otherwise --help wins over --version.
CommandLine read_command_line(int argc, const char* const* argv);

// Where the platform keeps the settings files, as the usage names them.
struct SettingsFileNames {
    std::string_view user;
    std::string_view system;
};

// The usage: options, environment variables, settings files.
std::string usage_text(const SettingsFileNames& settings);

// Answers a command line that does not open the window: the usage on standard output (exit 0),
// a complaint and the usage on standard error (exit 2), or the version of the program's own
// file (exit 0, or 1 when it cannot be read).
int answer_command_line(const CommandLine& command, const char* executable_path,
                        const SettingsFileNames& settings);

}  // namespace quavik
