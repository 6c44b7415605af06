#include "ui/event_bindings.h"

#include "ui/handlers.h"

namespace quavik {

namespace {
// clang-format off
constexpr EventBinding kEventBindings[] = {
    // object         event              handler
    {kStartWindowName, UiEvent::Created, handle_window_created},
    {"按钮1",          UiEvent::Clicked, handle_start_clicked},          // 开始选号
    {"按钮2",          UiEvent::Clicked, handle_check_update_clicked},   // 检测更新
};
// clang-format on
}  // namespace

std::span<const EventBinding> event_bindings() {
    return kEventBindings;
}

}  // namespace quavik
