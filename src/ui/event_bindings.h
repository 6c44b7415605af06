#pragma once
// The window definition's event bindings: which handler each bound event runs.
#include <span>
#include <string_view>

#include "platform/gui.h"
#include "ui/program.h"

namespace quavik {

using Handler = void (*)(Program&);

struct EventBinding {
    std::string_view object;  // the window's name or a unit's name
    UiEvent event;
    Handler handler;
};

// The three bound events; every other event of the window or its units is dropped.
std::span<const EventBinding> event_bindings();

}  // namespace quavik
