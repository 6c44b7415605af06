#pragma once
// The bundled number-search service: the search host "local", and the default when no setting
// names another. The program starts it when it is first needed (the user's first sign of a
// search, or the first search itself), never while the window starts; it runs until the
// program ends, and is started again by the next search when it has ended on its own.
#include <functional>
#include <string_view>

#include "ui/program.h"

namespace quavik {

// The search host that stands for the bundled service.
inline constexpr std::string_view kLocalSearchHost = "local";

bool uses_bundled_service(const Program& program);

// Starts the service unless it runs or is starting; returns at once.
void start_bundled_service(Program& program);

// Calls `use(host)` on the main thread with the host the service listens at: at once when it
// already listens, else once it does (only the latest of the calls made meanwhile). When it
// cannot be started, the user is told why instead.
void with_bundled_service(Program& program, std::function<void(std::string_view host)> use);

// Ends the service (at shutdown).
void stop_bundled_service(Program& program);

// What the user is told when the service does not start; the reason follows.
inline constexpr std::string_view kTextServiceFailed = "本地选号服务（quavik-service）没有启动：";

}  // namespace quavik
