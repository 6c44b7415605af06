/*
 * Resolves a module's file for the running program by reading the executable's path from
 * /proc/self/exe and passing it, with the build-time locations, to web_engine_module_path.
 */
#include "backends/wx/program_module.h"

#include <filesystem>
#include <system_error>

#include "backends/wx/web_engine_location.h"

namespace quavik::wx {

std::string program_module_path(std::string_view module_name) {
    constexpr ModuleLocations kLocations{QUAVIK_MODULE_DIR, QUAVIK_INSTALL_BINDIR,
                                         QUAVIK_INSTALL_LIBDIR};
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the result is "" rather than a guessed path, so no module is
    // loaded.
    return error ? std::string()
                 : web_engine_module_path(executable.string(), kLocations, module_name);
}

}  // namespace quavik::wx
