/*
 * Turns the program's arguments into one CommandLine action and answers every action except
 * opening the window. read_command_line runs first. When its result is not open_window,
 * answer_command_line prints the usage or the version and returns the exit code. Both usage paths
 * go through usage_text, which puts the platform's two settings file names into a fixed text.
 */
#include "frame/command_line.h"

#include "platform/version_info.h"
#include "text/text.h"

namespace quavik {

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine command;
    for (int i = 1; i < argc; ++i) {
        // A null entry reads as an empty argument. It matches no option, so it becomes bad usage
        // with an empty bad_argument.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "-h" || argument == "--help") {
            command.action = CommandLineAction::print_usage;
        } else if (argument == "--version") {
            // Help is never replaced by version: both "--version --help" and "--help --version"
            // end as print_usage.
            if (command.action != CommandLineAction::print_usage) {
                command.action = CommandLineAction::print_version;
            }
        } else {
            // The first unknown argument ends the scan, so in "--help x" the x makes bad usage and
            // later arguments are not looked at.
            return CommandLine{CommandLineAction::bad_usage, std::string(argument)};
        }
    }
    return command;
}

std::string usage_text(const SettingsFileNames& settings) {
    std::string text =
        "Usage: quavik [--help | --version]\n"
        "Finds a mobile phone number with a memorable digit pattern. Without options it opens\n"
        "its window.\n"
        "\n"
        "Options:\n"
        "  -h, --help  print this help and exit\n"
        "  --version   print the program's name and version and exit\n"
        "\n"
        "Environment:\n"
        "  QUAVIK_SEARCH_HOST  host or host:port of the number-search service, or \"local\"\n"
        "  QUAVIK_UPDATE_HOST  host or host:port of the update page\n"
        "\n"
        "Settings files (UTF-8; '#' or ';' starts a comment), one setting a line:\n"
        "  search_host = HOST[:PORT] | local\n"
        "  update_host = HOST[:PORT]\n"
        "  stock_file = FILE     the bundled service's stock list (CSV), relative to the file\n"
        "  user:   ";
    text += settings.user;
    text += "\n  system: ";
    text += settings.system;
    text +=
        "\n"
        "\n"
        "Each host comes from the environment if set there, else from the user's file, else\n"
        "from the system's, else it is the built-in one. Scheme and paths are fixed.\n"
        "Unless a host is named, searches go to the bundled number-search service\n"
        "(\"local\"): quavik-service beside the program, which it starts on 127.0.0.1 when\n"
        "first needed and which ends with it; it serves stock_file, or its own sample.\n"
        "No update server is built in: the update check needs update_host to be set.\n";
    return text;
}

int answer_command_line(const CommandLine& command, const std::filesystem::path& executable_path,
                        const SettingsFileNames& settings) {
    switch (command.action) {
        case CommandLineAction::print_usage:
            std::fputs(usage_text(settings).c_str(), stdout);
            std::fflush(stdout);
            return kExitSuccess;
        case CommandLineAction::print_version:
            return print_own_version(executable_path);
        case CommandLineAction::bad_usage: {
            // Only a leading '-' followed by something counts as an option. "-x" is an unknown
            // option, while "-" alone or an empty argument is an unexpected argument.
            const bool option = command.bad_argument.size() > 1 && command.bad_argument[0] == '-';
            // The argument as typed, but bounded and without control characters.
            constexpr std::size_t kQuotedCharacters = 64;
            std::fprintf(stderr, "quavik: %s '%s'\n",
                         option ? "unknown option" : "unexpected argument",
                         quote_for_display(command.bad_argument, kQuotedCharacters).c_str());
            std::fputs(usage_text(settings).c_str(), stderr);
            return kExitBadUsage;
        }
        case CommandLineAction::open_window:
            break;
    }
    // open_window, which is not answered here, reaches this return, as would any value outside the
    // enumerators.
    return kExitBadUsage;
}

}  // namespace quavik
