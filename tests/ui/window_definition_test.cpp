// The start window's definition: geometry, texts, focus order and centring.
#include "ui/window_definition.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "reference/reference_text.h"

namespace quavik {
namespace {

// One hand-written expectation per unit: name, kind, rectangle and starting text. The text
// "<reference>" is a marker, not literal text: the units test then compares against
// build_reference_text() instead.
struct ExpectedUnit {
    std::string_view name;
    UnitKind kind;
    Rect rect;
    std::string_view text;
};

// The window as the user sees it, written out independently of the tables.
constexpr ExpectedUnit kExpected[] = {
    {"标签", UnitKind::Label, {736, 656, 304, 24}, "版本标签"},
    {"按钮5", UnitKind::Button, {768, 8, 128, 32}, "待添加"},
    {"按钮4", UnitKind::Button, {480, 8, 128, 32}, "待添加"},
    {"按钮3", UnitKind::Button, {632, 8, 128, 32}, "待添加"},
    {"按钮2", UnitKind::Button, {912, 8, 128, 32}, "检测更新"},
    {"标签9", UnitKind::Label, {120, 656, 232, 24}, "友情提示：且用且珍惜"},
    {"标签8", UnitKind::Label, {56, 8, 352, 40}, "祝大家都能选上心仪的号码"},
    {"标签7", UnitKind::Label, {216, 200, 192, 48}, "靓号类型要大写哦~"},
    {"标签6", UnitKind::Label, {280, 104, 136, 24}, "提前祝大家元旦快乐~"},
    {"标签5", UnitKind::Label, {216, 80, 64, 56}, ""},
    {"标签4", UnitKind::Label, {216, 160, 168, 32}, "*类型请看下面的介绍对号入座"},
    {"编辑框3", UnitKind::EditBox, {120, 104, 80, 32}, ""},
    {"编辑框4", UnitKind::EditBox, {120, 160, 80, 32}, ""},
    {"编辑框1", UnitKind::EditBox, {48, 304, 352, 336}, "<reference>"},
    {"标签3", UnitKind::Label, {56, 168, 48, 24}, "靓号类型"},
    {"标签2", UnitKind::Label, {64, 112, 40, 24}, "市区id"},
    {"标签1", UnitKind::Label, {64, 56, 40, 24}, "省份id"},
    {"编辑框2", UnitKind::EditBox, {120, 56, 80, 32}, ""},
    {"按钮1", UnitKind::Button, {88, 216, 104, 32}, "开始选号"},
    {"超文本浏览框1", UnitKind::HtmlView, {432, 72, 616, 584}, ""},
};

// Each test loads a fresh set of definitions. `window` is a reference into that object, so
// `definitions` must be declared before it and outlive it; members are initialised in declaration
// order.
class StartWindowDefinition : public ::testing::Test {
  protected:
    std::unique_ptr<WindowDefinitions> definitions = load_window_definitions();
    const WindowDefinition& window = definitions->start_window;
};

TEST_F(StartWindowDefinition, WindowSettings) {
    EXPECT_EQ(window.name, "启动窗口");
    // The spaces are built with std::string(n, ' '), so the exact runs of 11 and 3 spaces are part
    // of the check.
    EXPECT_EQ(window.title, "Quavik靓号扫描软件KM1.0" + std::string(11, ' ') + "Velmora论坛" +
                                std::string(3, ' ') + "全网首发");
    EXPECT_EQ(window.outer_width, 1061);
    EXPECT_EQ(window.outer_height, 710);
    // find must hand back the very object stored as start_window, compared by address, and nullptr
    // for a name no window has.
    EXPECT_EQ(definitions->find("启动窗口"), &window);
    EXPECT_EQ(definitions->find("别的窗口"), nullptr);
}

TEST_F(StartWindowDefinition, UnitsInDefinitionOrderWithTheirPlacesAndTexts) {
    // ASSERT ends the test on a count mismatch, so the index loop never reads past units.
    // kExpected is in definition order, so a reordered table fails even when every unit is
    // present.
    ASSERT_EQ(window.units.size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const ExpectedUnit& expected = kExpected[i];
        const UnitRow& unit = window.units[i];
        SCOPED_TRACE(std::string(expected.name));
        EXPECT_EQ(unit.name, expected.name);
        EXPECT_EQ(unit.kind, expected.kind);
        EXPECT_EQ(unit.rect, expected.rect);
        // The reference box's text is compared with what build_reference_text() produces, not with
        // a literal.
        if (expected.text == "<reference>") {
            EXPECT_EQ(window.initial_text(unit), build_reference_text());
        } else {
            EXPECT_EQ(window.initial_text(unit), expected.text);
        }
    }
}

// Every ordered pair is compared, so an overlapping pair is reported twice, once from each side.
// Rectangles that only touch count as apart, because each side test uses <=. The same pass
// collects the furthest right and bottom edges.
TEST_F(StartWindowDefinition, NoUnitsOverlapAndAllReachTheStatedExtent) {
    int right = 0;
    int bottom = 0;
    for (const UnitRow& a : window.units) {
        right = std::max(right, a.rect.left + a.rect.width);
        bottom = std::max(bottom, a.rect.top + a.rect.height);
        for (const UnitRow& b : window.units) {
            if (&a == &b) {
                continue;
            }
            const bool apart = a.rect.left + a.rect.width <= b.rect.left ||
                               b.rect.left + b.rect.width <= a.rect.left ||
                               a.rect.top + a.rect.height <= b.rect.top ||
                               b.rect.top + b.rect.height <= a.rect.top;
            EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
        }
    }
    // 1048 is 超文本浏览框1's left 432 plus width 616. 680 is top 656 plus height 24, reached by both 标签
    // and 标签9.
    EXPECT_EQ(right, 1048);
    EXPECT_EQ(bottom, 680);
}

TEST_F(StartWindowDefinition, EveryLabelAndEditBoxHasItsStyle) {
    for (const UnitRow& unit : window.units) {
        SCOPED_TRACE(std::string(unit.name));
        // A unit has a label style row exactly when it is a Label, and an edit row exactly when it
        // is an EditBox. Buttons and the HTML view have neither.
        EXPECT_EQ(window.find_label(unit.name) != nullptr, unit.kind == UnitKind::Label);
        EXPECT_EQ(window.find_edit(unit.name) != nullptr, unit.kind == UnitKind::EditBox);
    }
    const LabelRow* raised = window.find_label("标签7");
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->effect, TextEffect::Raised);
    EXPECT_EQ(raised->text_colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(raised->font.face, "icomoon");
    EXPECT_EQ(raised->font.pixel_height, 21);
    EXPECT_EQ(window.find_label("标签8")->font.weight, 700);
    EXPECT_EQ(window.find_label("标签9")->text_colour, (Rgb{0, 136, 255}));
    EXPECT_TRUE(window.find_label("标签5")->picture);

    const EditRow* reference = window.find_edit("编辑框1");
    // All three flags must hold on the reference box; one combined check reports them together.
    EXPECT_TRUE(reference->multi_line && reference->read_only && reference->upper_case);
    EXPECT_EQ(reference->alignment, Alignment::Centre);
    EXPECT_EQ(reference->font.face, "微软雅黑");
    EXPECT_EQ(window.find_edit("编辑框4")->alignment, Alignment::Left);
    EXPECT_EQ(window.find_edit("编辑框2")->alignment, Alignment::Centre);
    EXPECT_FALSE(window.find_edit("编辑框3")->read_only);
}

// Labels are not tab stops and drop out. The remaining units come in the reverse of kExpected:
// 超文本浏览框1 is defined last and gets focus first, while 按钮5 is defined first among tab stops and
// comes last.
TEST_F(StartWindowDefinition, FocusOrderIsTheReverseDefinitionOrderOfTabStops) {
    const std::vector<std::string_view> expected = {
        "超文本浏览框1", "按钮1", "编辑框2", "编辑框1", "编辑框4",
        "编辑框3",       "按钮2", "按钮3",   "按钮4",   "按钮5",
    };
    EXPECT_EQ(focus_order(window), expected);
}

TEST_F(StartWindowDefinition, OnlyTheThreeInputBoxesWarmTheHtmlView) {
    // A person types these three before asking for a page; nothing else shows that intent.
    std::vector<std::string_view> warming;
    for (const UnitRow& unit : window.units) {
        if (unit.warms_html_view) {
            warming.push_back(unit.name);
        }
    }
    // Both lists are sorted, so only membership is compared, not the order the units were defined
    // in.
    std::sort(warming.begin(), warming.end());
    std::vector<std::string_view> expected = {unit::kProvinceBox, unit::kCityBox,
                                              unit::kPatternBox};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warming, expected);
}

TEST_F(StartWindowDefinition, UnitsNamedByRoleExistWithTheirKind) {
    struct Case {
        std::string_view unit;
        UnitKind kind;
    };
    const Case cases[] = {
        {unit::kVersionLabel, UnitKind::Label},   {unit::kStartButton, UnitKind::Button},
        {unit::kUpdateButton, UnitKind::Button},  {unit::kProvinceBox, UnitKind::EditBox},
        {unit::kCityBox, UnitKind::EditBox},      {unit::kPatternBox, UnitKind::EditBox},
        {unit::kReferenceBox, UnitKind::EditBox}, {unit::kResultView, UnitKind::HtmlView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const UnitRow* row = window.find_unit(c.unit);
        // A missing unit stops the test here, before its row is dereferenced.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, c.kind);
    }
    EXPECT_EQ(window.find_unit(unit::kStartButton)->text, "开始选号");
    EXPECT_EQ(window.find_unit(unit::kUpdateButton)->text, "检测更新");
    // The reference box's text source is Loaded, the case the units test checks against
    // build_reference_text().
    EXPECT_EQ(window.find_unit(unit::kReferenceBox)->source, InitialText::Loaded);
}

TEST_F(StartWindowDefinition, EveryUnitHasARoleAndANameForScreenReaders) {
    using enum AccessibleRole;
    struct Expected {
        std::string_view unit;
        AccessibleRole role;
        std::string_view name;
        bool follows_text;
        std::string_view labelled_by;
    };
    const Expected expected[] = {
        {"标签", StaticText, "版本标签", true, ""},
        {"按钮5", PushButton, "待添加", true, ""},
        {"按钮4", PushButton, "待添加", true, ""},
        {"按钮3", PushButton, "待添加", true, ""},
        {"按钮2", PushButton, "检测更新", true, ""},
        {"标签9", StaticText, "友情提示：且用且珍惜", true, ""},
        {"标签8", StaticText, "祝大家都能选上心仪的号码", true, ""},
        {"标签7", StaticText, "靓号类型要大写哦~", true, ""},
        {"标签6", StaticText, "提前祝大家元旦快乐~", true, ""},
        {"标签5", Graphic, "号码徽章", false, ""},
        {"标签4", StaticText, "*类型请看下面的介绍对号入座", true, ""},
        {"编辑框3", Text, "市区id", false, "标签2"},
        {"编辑框4", Text, "靓号类型", false, "标签3"},
        {"编辑框1", Text, "靓号类型与省市id说明", false, ""},
        {"标签3", StaticText, "靓号类型", true, ""},
        {"标签2", StaticText, "市区id", true, ""},
        {"标签1", StaticText, "省份id", true, ""},
        {"编辑框2", Text, "省份id", false, "标签1"},
        {"按钮1", PushButton, "开始选号", true, ""},
        {"超文本浏览框1", Pane, "选号结果", false, ""},
    };
    // The size check plus one lookup per distinct name means every unit is covered exactly once.
    ASSERT_EQ(window.units.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.unit));
        const UnitRow* row = window.find_unit(e.unit);
        ASSERT_NE(row, nullptr);
        // Labels and buttons are named by their own text (follows_text). Edit boxes get a fixed
        // name and point at the label beside them through labelled_by. 标签5, the picture label, is
        // a Graphic with a fixed name and no text.
        const AccessibleUnit got = window.accessible_unit(*row);
        EXPECT_EQ(got.role, e.role);
        EXPECT_EQ(got.name, e.name);
        EXPECT_EQ(got.name_follows_text, e.follows_text);
        EXPECT_EQ(got.labelled_by, e.labelled_by);
    }
    // Every row of the accessibility table names a unit of the window.
    for (const AccessibleRow& row : window.accessibility) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_NE(window.find_unit(row.name), nullptr);
    }
}

// The window is 1061 by 710 outside, and each origin is (screen - window) / 2 with C++ integer
// division, which truncates toward zero. For example, 1920 gives 859 / 2 = 429, and 1024 gives -37
// / 2 = -18 where flooring would give -19. Likewise 1058 gives -3 / 2 = -1 and 1060 gives -1 / 2 =
// 0.
TEST(CentredOrigin, CentresByOuterSizeWithTruncatingSignedDivision) {
    struct Case {
        const char* name;
        int screen_width, screen_height;
        Point expected;
    };
    const Case cases[] = {
        {"full HD", 1920, 1080, {429, 185}},
        {"XGA, partly off the left edge", 1024, 768, {-18, 29}},
        {"odd remainder truncates toward zero", 1062, 711, {0, 0}},
        {"negative odd remainder truncates toward zero", 1058, 707, {-1, -1}},
        {"one pixel short of the window gives 0, not -1", 1060, 709, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centred_origin(c.screen_width, c.screen_height, 1061, 710), c.expected);
    }
}

}  // namespace
}  // namespace quavik
