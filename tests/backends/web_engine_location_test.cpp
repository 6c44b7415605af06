// Where the web-view module is loaded from: an installed program only from its installed library
// folder, a program in the build tree only from the build tree, anything else from nowhere.
#include "backends/wx/web_engine_location.h"

#include <gtest/gtest.h>

namespace quavik::wx {
namespace {

constexpr const char* kModule = "quavik-webview.so";
constexpr ModuleLocations kDebian{"/home/dev/quavik/build", "bin", "lib/x86_64-linux-gnu"};

TEST(WebEngineLocationTest, OneFileForEachKindOfProgram) {
    struct Case {
        const char* name;
        const char* executable;
        ModuleLocations locations;
        const char* module;  // "" for none
    };
    const Case cases[] = {
        {"installed in /usr", "/usr/bin/quavik", kDebian,
         "/usr/lib/x86_64-linux-gnu/quavik/quavik-webview.so"},
        {"installed under a staging prefix", "/tmp/stage/usr/local/bin/quavik", kDebian,
         "/tmp/stage/usr/local/lib/x86_64-linux-gnu/quavik/quavik-webview.so"},
        {"installed in /", "/bin/quavik", kDebian,
         "/lib/x86_64-linux-gnu/quavik/quavik-webview.so"},
        // The file was replaced while the program ran; the kernel says so after its name.
        {"installed, replaced while running", "/usr/bin/quavik (deleted)", kDebian,
         "/usr/lib/x86_64-linux-gnu/quavik/quavik-webview.so"},
        {"the build tree's program", "/home/dev/quavik/build/quavik", kDebian,
         "/home/dev/quavik/build/quavik-webview.so"},
        {"a GUI test below the build tree", "/home/dev/quavik/build/tests/gui/window_gui_test",
         kDebian, "/home/dev/quavik/build/quavik-webview.so"},
        // Installing into the build tree makes an installed program all the same: it must not
        // take the module that the build left at the top.
        {"installed inside the build tree", "/home/dev/quavik/build/stage/bin/quavik", kDebian,
         "/home/dev/quavik/build/stage/lib/x86_64-linux-gnu/quavik/quavik-webview.so"},
        {"a build tree called bin",
         "/home/dev/quavik/bin/quavik",
         {"/home/dev/quavik/bin", "bin", "lib"},
         "/home/dev/quavik/bin/quavik-webview.so"},
        {"a folder that only starts like the build tree", "/home/dev/quavik/build2/quavik", kDebian,
         ""},
        {"a copy elsewhere", "/home/dev/Desktop/quavik", kDebian, ""},
        {"bin is a whole folder name", "/opt/xbin/quavik", kDebian, ""},
        {"relative program path", "bin/quavik", kDebian, ""},
        {"no program path", "", kDebian, ""},
        {"trailing slashes in the settings",
         "/usr/bin/quavik",
         {"/home/dev/quavik/build/", "bin/", "lib/"},
         "/usr/lib/quavik/quavik-webview.so"},
        {"absolute install folders",
         "/usr/bin/quavik",
         {"/home/dev/quavik/build", "/usr/bin", "/usr/lib64"},
         "/usr/lib64/quavik/quavik-webview.so"},
        {"absolute bindir, program elsewhere",
         "/usr/local/bin/quavik",
         {"/home/dev/quavik/build", "/usr/bin", "/usr/lib64"},
         ""},
        {"absolute libdir under a relative bindir",
         "/tmp/stage/usr/bin/quavik",
         {"/home/dev/quavik/build", "bin", "/usr/lib64"},
         "/usr/lib64/quavik/quavik-webview.so"},
        {"absolute bindir, relative libdir",
         "/usr/bin/quavik",
         {"/home/dev/quavik/build", "/usr/bin", "lib"},
         ""},
        {"no build tree known", "/home/dev/quavik/build/quavik", {"", "bin", "lib"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web_engine_module_path(c.executable, c.locations, kModule), c.module);
    }
}

}  // namespace
}  // namespace quavik::wx
