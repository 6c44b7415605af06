// The window model's own rules: the focus cycle that both GUI backends follow.
#include "platform/window_model.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace quavik {
namespace {

// Each row runs the three-unit order a, b, c. Forward steps by one and wraps from c to a, and
// backward does the reverse. A current unit that is not in the order ("label", or the empty
// string) lands on the first unit going forward and on the last going backward.
TEST(NextInFocusOrder, MovesForwardAndBackWithWrapAround) {
    constexpr std::array<std::string_view, 3> kOrder = {"a", "b", "c"};
    struct Case {
        const char* name;
        std::string_view current;
        bool backwards;
        std::string_view expected;
    };
    const Case cases[] = {
        {"Tab moves on", "a", false, "b"},
        {"Tab from the last wraps to the first", "c", false, "a"},
        {"Shift+Tab moves back", "b", true, "a"},
        {"Shift+Tab from the first wraps to the last", "a", true, "c"},
        {"Tab from outside the order goes to the first", "label", false, "a"},
        {"Shift+Tab from outside the order goes to the last", "", true, "c"},
    };
    for (const Case& c : cases) {
        // The trace attaches the row's name to any failure inside this iteration, so a failing row
        // can be told apart from the others in the same loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_in_focus_order(kOrder, c.current, c.backwards), c.expected);
    }
}

// With one unit, both directions wrap onto that same unit, so the focus stays where it is. An
// empty order has nothing to return and yields the empty string whatever the current unit is.
TEST(NextInFocusOrder, OneUnitKeepsTheFocusAndNoUnitGivesNone) {
    constexpr std::array<std::string_view, 1> kOne = {"only"};
    EXPECT_EQ(next_in_focus_order(kOne, "only", false), "only");
    EXPECT_EQ(next_in_focus_order(kOne, "only", true), "only");
    EXPECT_EQ(next_in_focus_order({}, "x", false), "");
}

// A small window whose accessibility rows go wrong in the ways a table can.
class AccessibleUnits : public ::testing::Test {
  protected:
    // Each row tests one rule: a captioned label, a label with empty text, a label with text, edit
    // boxes with a label, with a button and with an unknown unit as labeller, a button with its
    // own name and a view.
    static constexpr UnitRow kUnits[] = {
        {"caption", UnitKind::Label, {0, 0, 10, 10}, InitialText::Fixed, "Name:"},
        {"picture", UnitKind::Label, {0, 10, 10, 10}, InitialText::Fixed, ""},
        {"captioned picture", UnitKind::Label, {0, 20, 10, 10}, InitialText::Fixed, "Logo"},
        {"box", UnitKind::EditBox, {10, 0, 10, 10}, InitialText::Fixed, "typed"},
        {"box by a button", UnitKind::EditBox, {10, 10, 10, 10}, InitialText::Fixed, ""},
        {"box with a missing label", UnitKind::EditBox, {10, 20, 10, 10}, InitialText::Fixed, ""},
        {"button", UnitKind::Button, {20, 0, 10, 10}, InitialText::Fixed, "Go"},
        {"view", UnitKind::HtmlView, {20, 10, 10, 10}, InitialText::Fixed, ""},
    };
    // The two picture rows set the last field. With empty text the expected role becomes Graphic,
    // while "captioned picture", which has text, still reads as StaticText named "Logo".
    static constexpr LabelRow kLabels[] = {
        {"caption", {0, 0, 0}, kDefaultGuiFont, TextEffect::None, false},
        {"picture", {0, 0, 0}, kDefaultGuiFont, TextEffect::None, true},
        {"captioned picture", {0, 0, 0}, kDefaultGuiFont, TextEffect::None, true},
    };
    // The second field is a name of its own and the third the unit that labels it. "box" points at
    // a label, "box by a button" at a button, and "box with a missing label" at a unit absent from
    // kUnits.
    static constexpr AccessibleRow kAccessibility[] = {
        {"box", "", "caption"},
        {"box by a button", "", "button"},
        {"box with a missing label", "", "nowhere"},
        {"button", "Start", ""},
    };
    WindowDefinition window{"w", "t", 100, 100, kUnits, kLabels, {}, kAccessibility, ""};

    // The result of find_unit is dereferenced unchecked, so every name passed here must exist in
    // kUnits.
    AccessibleUnit of(std::string_view unit) const {
        return window.accessible_unit(*window.find_unit(unit));
    }
};

TEST_F(AccessibleUnits, RolesNamesAndLabelsFollowTheRules) {
    using enum AccessibleRole;
    struct Case {
        std::string_view unit;
        AccessibleRole role;
        std::string_view name;
        bool follows_text;
        std::string_view labelled_by;
    };
    // name_follows_text is true only for label units. An edit box takes its labeller's text
    // ("Name:") rather than its own content "typed". The button's own name "Start" replaces its
    // caption "Go".
    const Case cases[] = {
        {"caption", StaticText, "Name:", true, ""},
        {"picture", Graphic, "", true, ""},
        {"captioned picture", StaticText, "Logo", true, ""},
        // An edit box's content is its value: never its name.
        {"box", Text, "Name:", false, "caption"},
        // Only a label can label a box; anything else leaves it unlabelled.
        {"box by a button", Text, "", false, ""},
        {"box with a missing label", Text, "", false, ""},
        // A name of its own replaces the caption and stays.
        {"button", PushButton, "Start", false, ""},
        {"view", Pane, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit));
        const AccessibleUnit got = of(c.unit);
        EXPECT_EQ(got.role, c.role);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.name_follows_text, c.follows_text);
        EXPECT_EQ(got.labelled_by, c.labelled_by);
    }
}

}  // namespace
}  // namespace quavik
