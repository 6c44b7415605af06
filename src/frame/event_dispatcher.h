#pragma once
// The frame's event sink: delivers the window's events to the handlers bound to them, and
// answers a destroyed window.
#include <string_view>

#include "platform/gui.h"
#include "ui/program.h"

namespace quavik {

// Delivery is held back while the window is being built.
class EventDispatcher : public EventSink {
  public:
    explicit EventDispatcher(Program& program) : program_(program) {}

    void hold_back() { held_back_ = true; }
    void resume() { held_back_ = false; }

    void deliver(std::string_view object, UiEvent event) override;
    void window_destroyed() override;
    void search_intended() override;

  private:
    Program& program_;
    bool held_back_ = true;
};

}  // namespace quavik
