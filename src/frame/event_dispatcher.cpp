/*
 * Passes each window event to the first binding in event_bindings() that matches both object and
 * event, starts the bundled service on the first sign of a search, and hands a destroyed window on
 * to the frame.
 */
#include "frame/event_dispatcher.h"

#include "frame/frame.h"
#include "ui/bundled_service.h"
#include "ui/event_bindings.h"

namespace quavik {

void EventDispatcher::deliver(std::string_view object, UiEvent event) {
    // While held back, events are dropped, not queued for later.
    if (held_back_) {
        return;
    }
    for (const EventBinding& binding : event_bindings()) {
        if (binding.object == object && binding.event == event) {
            binding.handler(program_);
            return;
        }
    }
}

void EventDispatcher::search_intended() {
    if (!held_back_ && uses_bundled_service(program_)) {
        start_bundled_service(program_);
    }
}

void EventDispatcher::window_destroyed() {
    on_window_destroyed(program_);
}

}  // namespace quavik
