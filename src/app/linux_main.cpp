// quavik: the program's entry. Sets up the platform, then hands over to the frame.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backends/curl/http_module.h"
#include "backends/curl/module_http_client.h"
#include "backends/posix/local_service.h"
#include "backends/wx/program_module.h"
#include "backends/wx/wx_gui.h"
#include "frame/command_line.h"
#include "frame/endpoints.h"
#include "frame/frame.h"

namespace {

// The program's own file, for its version record.
constexpr const char* kOwnExecutable = "/proc/self/exe";

constexpr quavik::SettingsFileNames kSettingsFiles{
    "$XDG_CONFIG_HOME/quavik/quavik.conf (~/.config/quavik/quavik.conf by default)",
    QUAVIK_SYSTEM_SETTINGS,
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quavik;
    // Answered before the toolkit starts, so they need no display.
    const CommandLine command = read_command_line(argc, argv);
    if (command.action != CommandLineAction::open_window) {
        return answer_command_line(command, kOwnExecutable, kSettingsFiles);
    }

    // Memory exhaustion is fatal from the first allocation on, the toolkit's own included.
    install_memory_exhaustion_handler();

    // The facilities live as long as the process: worker threads that are still fetching when
    // the window closes end with the process and may still be using them.
    auto* gui = new wx::WxGui(argc, argv);
    // The HTTP client's module, libcurl with it, is loaded by the first fetch.
    auto* http = new ModuleHttpClient(wx::program_module_path(kHttpModuleName));
    auto* message_box = new wx::WxMessageBoxes(*gui);
    auto* shell = new wx::WxShell();
    auto* threads = new wx::WxThreads();
    // The bundled service is the program beside this one (in the build tree and installed).
    auto* local_service = new PosixLocalService(
        std::filesystem::read_symlink(kOwnExecutable).parent_path() / "quavik-service");
    if (gui->ok()) {
        // Fatal errors reach the user in a box of the toolkit (and standard error).
        set_fatal_reporter(wx::show_fatal_error);
    } else {
        // Without a display the start window cannot be built: the start-up runs on to that
        // fatal error, which ends the process with exit code -1. Standard error says why.
        std::fprintf(stderr, "quavik: cannot open the display (is DISPLAY set?)\n");
    }

    Program program(Facilities{*gui, *http, *message_box, *shell, *threads, *local_service});
    program.executable_path = kOwnExecutable;
    if (auto user = xdg_settings_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
        program.settings_files.push_back(std::move(*user));
    }
    program.settings_files.emplace_back(QUAVIK_SYSTEM_SETTINGS);
    return run_program(program);
}
