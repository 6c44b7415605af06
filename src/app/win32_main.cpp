// quavik.exe: the program's entry on Windows. Sets up the platform, then hands over to the frame.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/win32/local_service.h"
#include "backends/win32/win32_gui.h"
#include "backends/win32/winhttp_client.h"
#include "frame/command_line.h"
#include "frame/endpoints.h"
#include "frame/frame.h"

namespace {

// The program's own file, for its version record: its name in UTF-16, as the system keeps it,
// so a folder named in characters outside the ANSI code page still leads to the file.
std::filesystem::path own_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

// The settings files, the user's first: %APPDATA%\Quavik\quavik.ini, then quavik.ini beside
// the program.
std::vector<std::filesystem::path> settings_files(const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> files;
    const wchar_t* app_data = _wgetenv(L"APPDATA");
    if (app_data != nullptr && *app_data != L'\0') {
        files.push_back(std::filesystem::path(app_data) / L"Quavik" / L"quavik.ini");
    }
    if (!executable.empty()) {
        files.push_back(executable.parent_path() / L"quavik.ini");
    }
    return files;
}

constexpr quavik::SettingsFileNames kSettingsFiles{
    "%APPDATA%\\Quavik\\quavik.ini",
    "quavik.ini beside quavik.exe",
};

bool redirected(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A GUI program has no console of its own. Its standard output and error are used as they are
// when the caller redirected them (a pipe or a file); the others go to the console of the
// caller, if any, so `quavik.exe --version` prints where it was typed.
void use_callers_output() {
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!output) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!error) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

void report_fatal_error(std::string_view message) {
    const std::string text(message);
    MessageBoxA(nullptr, text.c_str(), "致命错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quavik;
    const std::filesystem::path executable = own_executable();
    const CommandLine command = read_command_line(argc, argv);
    if (command.action != CommandLineAction::open_window) {
        use_callers_output();
        return answer_command_line(command, executable, kSettingsFiles);
    }

    // Memory exhaustion is fatal from the first allocation on, the toolkit's own included.
    install_memory_exhaustion_handler();

    // The facilities live as long as the process: worker threads that are still fetching when
    // the window closes end with the process and may still be using them.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    auto* gui = new win32::Win32Gui(instance);
    if (!gui->ok()) {
        report_fatal_error("无法初始化窗口系统");
        return kExitFatal;
    }
    auto* http = new win32::WinHttpClient();
    auto* message_box = new win32::Win32MessageBoxes(*gui);
    auto* shell = new win32::Win32Shell();
    auto* threads = new win32::Win32Threads(instance);
    // The bundled service is the program beside this one.
    auto* local_service =
        new win32::Win32LocalService(executable.parent_path() / L"quavik-service.exe");
    set_fatal_reporter(report_fatal_error);

    Program program(Facilities{*gui, *http, *message_box, *shell, *threads, *local_service});
    program.executable_path = executable;
    program.settings_files = settings_files(executable);
    return run_program(program);
}
