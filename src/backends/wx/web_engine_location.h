#pragma once
// Where the web-view module may come from. Standard library only, so unit tests can check it
// without the toolkit.
#include <string>
#include <string_view>

namespace quavik::wx {

// Where the build wrote the module and where installing puts the program and the module.
struct ModuleLocations {
    std::string_view build_dir;  // the build tree's top, as an absolute path without symlinks
    std::string_view bindir;     // relative to the install prefix ("bin"), or absolute
    std::string_view libdir;     // relative to the install prefix ("lib/x86_64-linux-gnu"), or
                                 // absolute; the module lies in <libdir>/quavik/
};

// The one file the web-view module `module_name` is loaded from, for the program whose own
// file is `executable` (absolute and without symlinks, as /proc/self/exe names it); "" when
// there is none. Nothing else is tried, and the file's presence changes nothing:
//   - a program in an install layout, its folder <prefix>/<bindir>, loads
//     <prefix>/<libdir>/quavik/<module_name>, and never anything from the build tree, where
//     whoever can write could plant code;
//   - otherwise a program in the build tree (its top folder or below, the GUI tests) loads the
//     module the build wrote at its top;
//   - a program anywhere else has no module.
std::string web_engine_module_path(std::string_view executable, const ModuleLocations& locations,
                                   std::string_view module_name);

}  // namespace quavik::wx
