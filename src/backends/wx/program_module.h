#pragma once
// Where this program's modules come from: the web view's engine (quavik-webview.so) and the HTTP
// client (quavik-http.so), each loaded when it is first needed.
#include <string>
#include <string_view>

namespace quavik::wx {

// The one file the module `module_name` is loaded from for the running program: the installed
// module for an installed program, the build tree's for a program in the build tree
// (web_engine_location.h); "" when there is none. The program's own file comes from the kernel;
// without it there is no module rather than a guess from argv[0].
std::string program_module_path(std::string_view module_name);

}  // namespace quavik::wx
