#pragma once
// What the program's routines have at hand: the platform facilities, the frame's state, the
// start window and the program's settings.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/facilities.h"
#include "platform/version_info.h"
#include "ui/window_definition.h"

namespace quavik {

using ExitRoutine = void (*)();

// The one instance of the frame's state, kept until the process ends.
struct FrameState {
    std::unique_ptr<WindowDefinitions> definitions;  // loaded before program_entry runs
    std::unique_ptr<EventSink> events;               // joins the window's events to handlers
    std::vector<ExitRoutine> exit_routines;          // in registration order, each at most once
    bool event_loop_running = false;
};

// The hosts of the two web endpoints in use (frame/endpoints.h resolves them at start-up). The
// search host "local" is the bundled service (ui/bundled_service.h); an empty update host
// names no update server.
struct Endpoints {
    std::string search_host;
    std::string update_host;
    std::filesystem::path stock_file = {};  // the bundled service's stock; empty: its sample
};

// The bundled number-search service while the program has it running (ui/bundled_service.h).
struct BundledServiceState {
    std::shared_ptr<ServiceProcess> process;  // started, not yet ended
    std::string host;                         // where it listens, once it has said so
    // The search asked for while it starts (the latest one), run once it listens.
    std::function<void(std::string_view host)> waiting;
};

struct Program {
    explicit Program(Facilities platform) : facilities(platform) {}

    Facilities facilities;
    FrameState frame;
    Window* window = nullptr;               // the start window, from load_start_window on
    std::filesystem::path executable_path;  // the program's own file, for its version record
    // Where the endpoint hosts may be set, the user's file first (the app names them).
    std::vector<std::filesystem::path> settings_files;
    Endpoints endpoints;
    BundledServiceState bundled_service;
    std::string settings_notice;  // what the settings files could not give, told once
    bool update_check_running = false;
};

// The program's only global variable (defined in program.cpp).
extern FileVersionInfo* program_version_info;

}  // namespace quavik
