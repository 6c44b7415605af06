// quavik-window-units: prints the start window's units, one a line, "NAME LEFT TOP WIDTH HEIGHT"
// in client coordinates, from the program's own window table. The build writes its output to
// window_units.txt, which the scripts that drive the window from outside click by.
#include <cstdio>

#include "ui/window_definition.h"

int main() {
    const auto definitions = quavik::load_window_definitions();
    for (const quavik::UnitRow& unit : definitions->start_window.units) {
        const quavik::Rect& rect = unit.rect;
        std::printf("%.*s %d %d %d %d\n", static_cast<int>(unit.name.size()), unit.name.data(),
                    rect.left, rect.top, rect.width, rect.height);
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
