#pragma once
// The program's three event handlers. Each runs on the main thread inside the dispatch of its
// event, one at a time.
#include <string>

#include "ui/program.h"
#include "update/update_check.h"

namespace quavik {

// The window has been built and is still hidden: fills program_version_info from the
// program's own file and shows the version in the version label.
void handle_window_created(Program& program);

// What "开始选号" says when the view has no browser engine to show the page with.
inline constexpr std::string_view kTextNoBrowser =
    "无法显示选号结果：系统的浏览器组件无法启动。请确认系统已安装浏览器组件后再试。";

// "开始选号": checks the three typed values and shows the number-search page (or says why it
// cannot).
void handle_start_clicked(Program& program);

// "检测更新": checks the update-information page for a newer release. The fetch runs on a worker
// thread; finish_update_check takes its result on the main thread.
void handle_check_update_clicked(Program& program);

// The main-thread end of a check: updates the version label, speaks to the user, offers the
// download, and lets the next check start. While another message box is up, all of it waits
// until that box has closed. `previous_label` is the label's caption before the
// check, shown again when the check fails.
void finish_update_check(Program& program, const FetchedUpdatePage& page,
                         const std::string& previous_label);

// The version label's caption for a record read (or not) from the program's own file.
std::string version_label_text(const FileVersionInfo& record, bool read_ok);

}  // namespace quavik
