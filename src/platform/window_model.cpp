/*
 * Implements the lookups and derived views of a WindowDefinition. Each find_* searches one row
 * table by unit name through the shared linear find_row. accessible_unit sets a unit's role and
 * spoken name from its kind, then lets its AccessibleRow override the name, with initial_text
 * resolving Loaded text. focus_order and next_in_focus_order work out Tab navigation from the
 * definition order alone.
 */
#include "platform/window_model.h"

#include <algorithm>

namespace quavik {

namespace {

template <typename Row>
const Row* find_row(std::span<const Row> rows, std::string_view name) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
    // A linear scan, so when two rows share a name the first one wins; an unknown name gives
    // nullptr.
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

const UnitRow* WindowDefinition::find_unit(std::string_view unit_name) const {
    return find_row(units, unit_name);
}

const LabelRow* WindowDefinition::find_label(std::string_view unit_name) const {
    return find_row(labels, unit_name);
}

const EditRow* WindowDefinition::find_edit(std::string_view unit_name) const {
    return find_row(edits, unit_name);
}

const AccessibleRow* WindowDefinition::find_accessible(std::string_view unit_name) const {
    return find_row(accessibility, unit_name);
}

std::string_view WindowDefinition::initial_text(const UnitRow& unit) const {
    // Every Loaded unit shows the same loaded_text, and its own row text is ignored.
    return unit.source == InitialText::Loaded ? std::string_view(loaded_text) : unit.text;
}

AccessibleUnit WindowDefinition::accessible_unit(const UnitRow& unit) const {
    AccessibleUnit result{AccessibleRole::StaticText, initial_text(unit), false, {}};
    switch (unit.kind) {
        case UnitKind::Label: {
            const LabelRow* label = find_label(unit.name);
            // A label is Graphic only when its LabelRow marks a picture and its text is empty. A
            // captioned picture label, or a label with no LabelRow, stays StaticText.
            const bool picture = label != nullptr && label->picture && initial_text(unit).empty();
            result.role = picture ? AccessibleRole::Graphic : AccessibleRole::StaticText;
            result.name_follows_text = true;
            break;
        }
        case UnitKind::Button:
            result.role = AccessibleRole::PushButton;
            result.name_follows_text = true;
            break;
        case UnitKind::EditBox:
            result.role = AccessibleRole::Text;
            result.name = {};  // an edit box's text is its value, never its name
            break;
        case UnitKind::HtmlView:
            result.role = AccessibleRole::Pane;
            result.name = {};
            break;
    }
    const AccessibleRow* row = find_accessible(unit.name);
    if (row == nullptr) {
        return result;
    }
    const UnitRow* label = row->labelled_by.empty() ? nullptr : find_unit(row->labelled_by);
    // A labelled_by that names an unknown unit, a non-label or the unit itself is ignored. A valid
    // label's text becomes the name even of an edit box, while name_follows_text keeps the value
    // its kind set.
    if (label != nullptr && label->kind == UnitKind::Label && label != &unit) {
        result.labelled_by = label->name;
        result.name = initial_text(*label);
    }
    // An explicit spoken name beats both the text and the label's text, and stops following later
    // text changes.
    if (!row->accessible_name.empty()) {
        result.name = row->accessible_name;
        result.name_follows_text = false;
    }
    return result;
}

std::vector<std::string_view> focus_order(const WindowDefinition& definition) {
    // Every unit is visible and enabled and every tab-order key is 0, so the order is the
    // reverse of the definition order among the units with a tab stop.
    std::vector<std::string_view> order;
    // For units [A label, B button, C edit], the order is [C, B].
    for (auto unit = definition.units.rbegin(); unit != definition.units.rend(); ++unit) {
        if (has_tab_stop(unit->kind)) {
            order.push_back(unit->name);
        }
    }
    return order;
}

std::string_view next_in_focus_order(std::span<const std::string_view> order,
                                     std::string_view current, bool backwards) {
    if (order.empty()) {
        return {};
    }
    // With a name listed twice, its first occurrence is the starting point.
    const auto found = std::find(order.begin(), order.end(), current);
    if (found == order.end()) {
        return backwards ? order.back() : order.front();
    }
    const auto index = static_cast<std::size_t>(found - order.begin());
    const std::size_t count = order.size();
    // Adding count before subtracting keeps index 0 from wrapping below zero: with 3 units,
    // Shift+Tab from index 0 gives (0 + 3 - 1) % 3 = 2, and Tab from index 2 gives 0.
    return order[backwards ? (index + count - 1) % count : (index + 1) % count];
}

}  // namespace quavik
