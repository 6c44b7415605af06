#include "backends/wx/web_engine_location.h"

namespace quavik::wx {

namespace {

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// `path` without the slashes at its end ("/" stays).
std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

// Whether `path` is `folder` or lies below it, compared by whole names: /a/build2 is not below
// /a/build.
bool is_within(std::string_view path, std::string_view folder) {
    if (path.substr(0, folder.size()) != folder) {
        return false;
    }
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

}  // namespace

std::string web_engine_module_path(std::string_view executable, const ModuleLocations& locations,
                                   std::string_view module_name) {
    if (!is_absolute(executable) || module_name.empty()) {
        return {};
    }
    const std::string_view folder = executable.substr(0, executable.rfind('/'));
    const std::string_view build_dir = without_trailing_slashes(locations.build_dir);
    const std::string_view bindir = without_trailing_slashes(locations.bindir);
    const std::string_view libdir = without_trailing_slashes(locations.libdir);

    // An install layout: the program's folder is <prefix>/<bindir> (and not the build tree's
    // top itself, which may happen to be called bin as well).
    std::string prefix;
    bool installed = false;
    if (is_absolute(bindir)) {
        installed = folder == bindir;
    } else if (!bindir.empty() && folder.size() > bindir.size() &&
               folder.substr(folder.size() - bindir.size()) == bindir &&
               folder[folder.size() - bindir.size() - 1] == '/') {
        installed = true;
        prefix = folder.substr(0, folder.size() - bindir.size() - 1);
    }
    if (installed && folder != build_dir) {
        if (is_absolute(libdir)) {
            return std::string(libdir) + "/quavik/" + std::string(module_name);
        }
        if (libdir.empty() || is_absolute(bindir)) {
            return {};  // no prefix to put a relative libdir under
        }
        return prefix + "/" + std::string(libdir) + "/quavik/" + std::string(module_name);
    }

    if (is_absolute(build_dir) && is_within(folder, build_dir)) {
        return std::string(build_dir) + (build_dir == "/" ? "" : "/") + std::string(module_name);
    }
    return {};
}

}  // namespace quavik::wx
