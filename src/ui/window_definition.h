#pragma once
// The start window's definition, held as data: one row per unit, one row per styled label and
// per edit box. The GUI backend builds the window from these tables alone. The system's unit
// names stand in the tables; the program's code names the units it reads or writes by role.
#include <memory>
#include <string_view>

#include "platform/window_model.h"

namespace quavik {

inline constexpr std::string_view kStartWindowName = "启动窗口";

// The units the program's code reads or writes, by role.
namespace unit {
inline constexpr std::string_view kVersionLabel = "标签";
inline constexpr std::string_view kStartButton = "按钮1";   // "开始选号"
inline constexpr std::string_view kUpdateButton = "按钮2";  // "检测更新"
inline constexpr std::string_view kProvinceBox = "编辑框2";
inline constexpr std::string_view kCityBox = "编辑框3";
inline constexpr std::string_view kPatternBox = "编辑框4";
inline constexpr std::string_view kReferenceBox = "编辑框1";
inline constexpr std::string_view kResultView = "超文本浏览框1";
}  // namespace unit

// The program's window definitions, loaded once at start-up and released at shutdown.
struct WindowDefinitions {
    WindowDefinition start_window;

    const WindowDefinition* find(std::string_view window_name) const;
};

std::unique_ptr<WindowDefinitions> load_window_definitions();

}  // namespace quavik
