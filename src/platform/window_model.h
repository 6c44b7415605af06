#pragma once
// The window model the GUI facility builds from: a window definition held as data, one row per
// unit, one row per styled label and per edit box. Nothing here knows what the units are for.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quavik {

enum class UnitKind { Label, Button, EditBox, HtmlView };

struct Rect {
    int left, top, width, height;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int x, y;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// A font setting; an empty face with height 0 stands for the system's default GUI font.
struct FontSetting {
    std::string_view face;  // empty: the system's font matching chooses the face
    int pixel_height;       // character height without internal leading; 0: default GUI font
    int weight;             // 400 normal, 700 bold
    constexpr bool is_default_gui_font() const { return pixel_height == 0; }
};

inline constexpr FontSetting kDefaultGuiFont{"", 0, 400};

// Where a unit's initial text comes from.
enum class InitialText {
    Fixed,   // the row's text
    Loaded,  // the definition's loaded text, filled when the definitions are loaded
};

struct UnitRow {
    std::string_view name;
    UnitKind kind;
    Rect rect;  // client coordinates; outer size, border included
    InitialText source;
    std::string_view text;
    // The user's first focus or keystroke in this unit shows that a page will soon be asked
    // for: the window's HTML view may start its browser engine then, ahead of the address.
    bool warms_html_view = false;
};

enum class TextEffect { None, Raised };

struct LabelRow {
    std::string_view name;
    Rgb text_colour;
    FontSetting font;
    TextEffect effect;
    bool picture;  // shows the badge, centred and shrunk to fit
};

enum class Alignment { Left, Centre };

struct EditRow {
    std::string_view name;
    Alignment alignment;
    bool multi_line;  // word-wrapped, vertical scroll bar
    bool read_only;
    bool upper_case;
    FontSetting font;
};

// What assistive technology (a screen reader) is told about a unit beyond its kind and text.
// Units without a row present themselves by their kind and text alone.
struct AccessibleRow {
    std::string_view name;             // the unit
    std::string_view accessible_name;  // spoken name; empty: the unit's text, or its label's
    std::string_view labelled_by;      // the label unit whose caption names this unit
};

// What a unit is to assistive technology.
enum class AccessibleRole {
    StaticText,  // a painted label with a caption
    Graphic,     // a painted label that shows a picture and no caption
    PushButton,  // a system button
    Text,        // an edit box
    Pane,        // the HTML view: a container of the page it shows
};

struct AccessibleUnit {
    AccessibleRole role;
    // The name spoken for the unit. A label's name is its caption and follows every change of
    // it (`name_follows_text`; the backend announces each change); so is a button's.
    std::string_view name;
    bool name_follows_text;
    std::string_view labelled_by;  // a label unit of the same window, or empty
};

struct WindowDefinition {
    std::string_view name;
    std::string_view title;
    int outer_width;
    int outer_height;
    std::span<const UnitRow> units;  // definition order
    std::span<const LabelRow> labels;
    std::span<const EditRow> edits;
    std::span<const AccessibleRow> accessibility;
    std::string loaded_text;  // the text of InitialText::Loaded units

    const UnitRow* find_unit(std::string_view unit_name) const;
    const LabelRow* find_label(std::string_view unit_name) const;
    const EditRow* find_edit(std::string_view unit_name) const;
    const AccessibleRow* find_accessible(std::string_view unit_name) const;
    std::string_view initial_text(const UnitRow& unit) const;
    // How the unit presents itself to assistive technology: its role; its name from its own
    // row, else from its label, else its initial text; `labelled_by` only when it names a label
    // of this window.
    AccessibleUnit accessible_unit(const UnitRow& unit) const;
};

// The units that take the focus, in focus order: visible, enabled, with a tab stop; sorted by
// tab-order key, and among equal keys (all of them here) later definitions first.
std::vector<std::string_view> focus_order(const WindowDefinition& definition);

// Whether a unit of this kind takes the focus by Tab.
constexpr bool has_tab_stop(UnitKind kind) {
    return kind != UnitKind::Label;
}

// Where Tab (`backwards` false) or Shift+Tab moves the focus from `current`: the next or
// previous unit of `order`, wrapping around at either end. From a unit outside the order, Tab
// goes to the first unit and Shift+Tab to the last. Empty when the order is empty.
std::string_view next_in_focus_order(std::span<const std::string_view> order,
                                     std::string_view current, bool backwards);

// The window's top-left corner, centred by its outer size on the full primary screen. The
// division is signed and truncates toward zero, so a window larger than the screen starts
// partly off its edge.
constexpr Point centred_origin(int screen_width, int screen_height, int width, int height) {
    return {(screen_width - width) / 2, (screen_height - height) / 2};
}

}  // namespace quavik
