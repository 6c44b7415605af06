// The window model's own rules: the focus cycle that both GUI backends follow.
#include "platform/window_model.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace quavik {
namespace {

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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_in_focus_order(kOrder, c.current, c.backwards), c.expected);
    }
}

TEST(NextInFocusOrder, OneUnitKeepsTheFocusAndNoUnitGivesNone) {
    constexpr std::array<std::string_view, 1> kOne = {"only"};
    EXPECT_EQ(next_in_focus_order(kOne, "only", false), "only");
    EXPECT_EQ(next_in_focus_order(kOne, "only", true), "only");
    EXPECT_EQ(next_in_focus_order({}, "x", false), "");
}

}  // namespace
}  // namespace quavik
