#include "frame/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/endpoints.h"
#include "frame/event_dispatcher.h"
#include "platform/allocator.h"
#include "ui/bundled_service.h"
#include "update/update_check.h"

namespace quavik {

namespace {
EventDispatcher& dispatcher(Program& program) {
    return static_cast<EventDispatcher&>(*program.frame.events);
}
}  // namespace

int run_program(Program& program) {
    // From here on, running out of memory anywhere ends the program the one fatal way.
    install_memory_exhaustion_handler();
    // The window definitions are in place, each event binding joined to its handler, before
    // program_entry runs its first step.
    program.frame.definitions = load_window_definitions();
    program.frame.events = std::make_unique<EventDispatcher>(program);
    const int code = program_entry(program);
    return end_program(program, code);
}

int program_entry(Program& program) {
    program_version_info = create_file_version_info();
    register_exit_routine(program.frame, release_program_globals);
    startup_routine_1(program);
    startup_routine_2(program);
    load_start_window(program, kStartWindowName);
    tell_settings_notice(program);
    run_event_loop(program);
    return 0;
}

void register_exit_routine(FrameState& frame, ExitRoutine routine) {
    if (std::find(frame.exit_routines.begin(), frame.exit_routines.end(), routine) ==
        frame.exit_routines.end()) {
        frame.exit_routines.push_back(routine);
    }
}

void load_start_window(Program& program, std::string_view window_name) {
    const WindowDefinition* definition =
        program.frame.definitions ? program.frame.definitions->find(window_name) : nullptr;
    if (definition == nullptr) {
        fatal_error("找不到窗口定义“" + std::string(window_name) + "”");
    }
    Gui& gui = program.facilities.gui;
    EventDispatcher& events = dispatcher(program);

    // Messages already waiting are processed; from then on the window's events are held back
    // until all its units exist and have been shown.
    gui.process_pending_messages();
    events.hold_back();
    Window* window = gui.build_window(*definition, events);
    if (window == nullptr) {
        fatal_error("无法创建窗口“" + std::string(window_name) + "”");
    }
    program.window = window;
    gui.process_pending_messages();

    events.resume();
    events.deliver(definition->name, UiEvent::Created);
    if (window->exists()) {
        events.deliver(definition->name, UiEvent::Moved);
        events.deliver(definition->name, UiEvent::Resized);
    }
    if (window->exists()) {
        window->show_and_activate();
    }
}

void tell_settings_notice(Program& program) {
    if (program.settings_notice.empty() || program.window == nullptr || !program.window->exists()) {
        return;
    }
    std::fprintf(stderr, "quavik: %s\n", program.settings_notice.c_str());
    program.facilities.message_box.show_message_box(program.settings_notice, kCaptionNotice,
                                                    mb::kOk | mb::kIconWarning);
    program.settings_notice.clear();
}

void run_event_loop(Program& program) {
    program.frame.event_loop_running = true;
    if (!program.facilities.gui.any_window_exists()) {
        return;
    }
    program.facilities.gui.run_message_loop();
}

void on_window_destroyed(Program& program) {
    // Destroying windows before the event loop has started posts nothing.
    if (program.frame.event_loop_running && !program.facilities.gui.any_window_exists()) {
        program.facilities.gui.post_quit(0);
    }
}

int end_program(Program& program, int exit_code) {
    program.frame.definitions.reset();
    for (ExitRoutine routine : program.frame.exit_routines) {
        routine();
    }
    program.frame.exit_routines.clear();
    // The bundled service ends with the program (the system would end it too, a moment later).
    stop_bundled_service(program);
    // Before the window goes: results of workers still on their way are dropped from here on
    // (releasing the window may pump messages), and their transfers are stopped.
    program.facilities.threads.close();
    program.facilities.gui.release();
    program.window = nullptr;
    program.frame.events.reset();
    return exit_code;
}

void release_program_globals() {
    release_file_version_info(program_version_info);
    program_version_info = nullptr;
}

void startup_routine_1(Program& program) {
    // Where the two web endpoints are: the environment, the settings files, the compiled-in
    // hosts, first found wins.
    std::vector<SettingsNotice> notices;
    program.endpoints = configured_endpoints(program.settings_files, notices);
    program.settings_notice = settings_notice_text(notices);
}

void startup_routine_2(Program&) {
    // Nothing else needs doing before the window exists: the version record is filled when
    // the window has been built, and the browser engine and the bundled service start with the
    // user's first sign of a search.
}

}  // namespace quavik
