#pragma once
// The units as assistive technology (screen readers, through Microsoft Active Accessibility)
// sees them: the name and role that the window definition gives each unit, answered by the
// unit's own window when a client asks for its accessible object.
#include "code_page_api.h"
#include "platform/window_model.h"

namespace quavik::win32 {

// Answers the unit's WM_GETOBJECT for its client area with the system's standard accessible
// object, its name and role taken from `info` (a label's name is its window text at the time
// of asking, a button's the standard object's). A unit whose name follows its text announces
// every change of it with EVENT_OBJECT_NAMECHANGE. The unit's own window procedure stays as it is
// (a subclass does this). False when the system refuses the subclass.
bool describe_unit(HWND unit, const AccessibleUnit& info);

}  // namespace quavik::win32
