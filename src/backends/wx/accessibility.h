#pragma once
// The units as assistive technology (screen readers, through ATK and AT-SPI) sees them: the
// name, role and label relations that the window definition gives each unit, set on the GTK
// widgets' accessible objects.
#include <wx/window.h>

#include <string_view>

#include "platform/window_model.h"

namespace quavik::wx {

// Gives `unit` its accessible role and name from `info`, and its unit name as the accessible
// ID; `label`, when not null, is the painted label that names it (labelled-by on the unit,
// label-for on the label). A unit whose name follows its text keeps the name in step through
// caption_changed().
void describe_unit(wxWindow* unit, std::string_view unit_name, const AccessibleUnit& info,
                   wxWindow* label);

// A painted label's caption is now `caption`: its accessible name follows, which tells a
// listening screen reader of the change (a name-change event).
void caption_changed(wxWindow* label, const wxString& caption);

}  // namespace quavik::wx
