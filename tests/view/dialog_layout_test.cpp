// Show Dialog's layout: dialog units to pixels with the window system's rounding, the test
// program's dialogs laid out where its .rc source puts each control, each as the kind its
// keyword makes, and the control a point is on.
#include "view/dialog_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "analysis/resource_test_support.h"

namespace zorbix {
namespace {

// Each row is Units * Base / Divisor, with 4 as the divisor across and 8 down. Halves move away
// from zero on both sides: 5 * 6 / 4 is 7.5 and gives 8, and -5 gives -8. Other fractions go to
// the nearest pixel, so 7 * 13 / 8 = 11.375 gives 11.
TEST(DialogUnits, BecomePixelsRoundedHalfAwayFromZero) {
    struct Case {
        int Units, Base, Divisor, Pixels;
    };
    const Case cases[] = {
        {0, 6, 4, 0},         {10, 6, 4, 15},   {5, 6, 4, 8},    // 7.5
        {-5, 6, 4, -8},       {1, 6, 4, 2},     {14, 13, 8, 23}, // 22.75
        {7, 13, 8, 11},       {-7, 13, 8, -11}, {220, 7, 4, 385},
        {32767, 9, 4, 73726}, // 73725.75: no overflow of the product
    };
    for (const Case& k : cases)
        EXPECT_EQ(DialogUnitsToPixels(k.Units, k.Base, k.Divisor), k.Pixels)
            << k.Units << "*" << k.Base << "/" << k.Divisor;
}

// What a source control must turn into. Default stays false unless the table sets it, which it
// does for DEFPUSHBUTTON alone.
struct Expected {
    ControlKind Kind;
    bool Default = false;
};

// What each keyword of the .rc file makes; CONTROL by its class.
Expected KindOfKeyword(const test::RcControl& c) {
    // LTEXT and ICON both map to Static; the Picture check in the layout test is what tells them
    // apart.
    static const std::map<std::string, Expected> kinds = {
        {"DEFPUSHBUTTON", {ControlKind::PushButton, true}},
        {"PUSHBUTTON", {ControlKind::PushButton}},
        {"AUTOCHECKBOX", {ControlKind::CheckBox}},
        {"GROUPBOX", {ControlKind::GroupBox}},
        {"AUTORADIOBUTTON", {ControlKind::RadioButton}},
        {"LTEXT", {ControlKind::Static}},
        {"EDITTEXT", {ControlKind::Edit}},
        {"LISTBOX", {ControlKind::ListBox}},
        {"COMBOBOX", {ControlKind::ComboBox}},
        {"SCROLLBAR", {ControlKind::ScrollBar}},
        {"ICON", {ControlKind::Static}},
    };
    // CONTROL names no kind itself, so its class decides: exactly "Edit" is an edit field, and any
    // other class is expected as Custom.
    if (c.Keyword == "CONTROL") return {c.Class == "Edit" ? ControlKind::Edit : ControlKind::Custom};
    // at() throws on a keyword missing from the table, so a new kind of control in the .rc source
    // fails the test until it gets an entry here.
    return kinds.at(c.Keyword);
}

class DialogLayoutOfTheProgram : public ::testing::TestWithParam<bool> {};

// Pairs the loaded dialogs and controls with those of the source by index, so both must keep the
// source's order. The size checks are ASSERTs because the loops index one list by the other's
// length.
TEST_P(DialogLayoutOfTheProgram, PutsEveryControlWhereTheSourceDoes) {
    const test::LoadedResources r = test::LoadResources(test::ResourceProgram(GetParam()));
    ASSERT_TRUE(r.Loaded);
    const test::RcSource rc = test::ResourceProgramSource();
    ASSERT_EQ(r.Set.Dialogs.size(), rc.Dialogs.size());
    EXPECT_EQ(DialogChoices(r.Set), (std::vector<std::string>{"Dialog 100 \"About the resource test program\"",
                                                              "Dialog 101 \"Settings \\u2039zorbix\\u203A\""}));
    // Neither 7 / 4 nor 15 / 8 is whole, so most positions need rounding and the comparisons below
    // allow a tolerance.
    const DialogBaseUnits units{7, 15};
    for (std::size_t d = 0; d < rc.Dialogs.size(); ++d) {
        const test::RcDialog& source = rc.Dialogs[d];
        SCOPED_TRACE(source.Id);
        const DialogDrawing drawing = LayOutDialog(r.Set, d, units);
        EXPECT_EQ(drawing.Caption, source.Caption);
        EXPECT_EQ(drawing.Title, "Dialog " + std::to_string(source.Id));
        EXPECT_EQ(drawing.Font.Name, source.FontName);
        EXPECT_EQ(drawing.Font.PointSize, source.PointSize);
        // Within a dialog unit: less than a quarter of the average width, an eighth of the height.
        EXPECT_LE(std::abs(drawing.Width * 4 - source.Width * units.Width), units.Width * 2);
        // Multiplying the pixels by 8 instead of dividing the units keeps the comparison in
        // integers. With a base height of 15 the bound is 60 eighths, or 7.5 pixels; across, 14
        // quarters are 3.5 pixels.
        EXPECT_LE(std::abs(drawing.Height * 8 - source.Height * units.Height), units.Height * 4);
        ASSERT_EQ(drawing.Controls.size(), source.Controls.size());
        for (std::size_t i = 0; i < source.Controls.size(); ++i) {
            const test::RcControl& c = source.Controls[i];
            const DrawnControl& drawn = drawing.Controls[i];
            SCOPED_TRACE(c.Keyword + " " + std::to_string(c.Id));
            // Only the low 16 bits count, so an id of -1 matches whether it is held as 0xFFFF or
            // sign-extended.
            EXPECT_EQ(drawn.Id & 0xFFFF, c.Id & 0xFFFF);
            EXPECT_LE(std::abs(drawn.X * 4 - c.X * units.Width), units.Width * 2);
            EXPECT_LE(std::abs(drawn.Y * 8 - c.Y * units.Height), units.Height * 4);
            // An ICON line carries no size in the source, so the drawn size is checked against a
            // fixed 32 x 32 and the HasSize checks below are passed over.
            if (c.Keyword == "ICON") {
                EXPECT_FALSE(c.HasSize);
                EXPECT_EQ(drawn.Width, 32) << "the size of an icon";
                EXPECT_EQ(drawn.Height, 32);
            }
            if (c.HasSize) {
                EXPECT_LE(std::abs(drawn.Width * 4 - c.Width * units.Width), units.Width * 2);
                // The height in the source covers the dropped list too, so the expected height
                // comes from the font instead: 15 + 8 = 23 pixels.
                if (c.Keyword == "COMBOBOX")
                    EXPECT_EQ(drawn.Height, units.Height + 8) << "closed, not the dropped list's height";
                else
                    EXPECT_LE(std::abs(drawn.Height * 8 - c.Height * units.Height), units.Height * 4);
            }
            const Expected kind = KindOfKeyword(c);
            EXPECT_EQ(drawn.Kind, kind.Kind);
            EXPECT_EQ(drawn.Default, kind.Default);
            EXPECT_EQ(drawn.Picture, c.Keyword == "ICON");
            // This goes by the class given in the source, not by the keyword.
            EXPECT_EQ(drawn.Multiline, c.Class == "Edit");
            // An icon's text names the resource it shows, here 400, instead of a caption.
            if (c.Keyword == "ICON")
                EXPECT_EQ(drawn.Text, u"Icon " + std::u16string(u"400"));
            else if (c.Keyword == "CONTROL" && c.Class != "Edit")
                EXPECT_EQ(drawn.Text, u"ZORBIXGAUGE") << "a custom control shows its class, as windres wrote it";
            else
                EXPECT_EQ(drawn.Text, c.Text);
        }
    }
    const DialogDrawing about = LayOutDialog(r.Set, 0, units);
    EXPECT_EQ(about.Controls[2].Hint, "Control 1001: Button");
    EXPECT_EQ(LayOutDialog(r.Set, 1, units).Controls[0].Hint, "Control -1: Static");
    // The program has dialogs 0 and 1, so index 2 is one past the end; it yields a drawing without
    // controls.
    EXPECT_TRUE(LayOutDialog(r.Set, 2, units).Controls.empty()) << "no such dialog";
}

INSTANTIATE_TEST_SUITE_P(BothCompilers, DialogLayoutOfTheProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe64" : "Pe32"; });

// A 16-bit program's dialog, read from a built NE image, laid out as a PE one is.
TEST(DialogLayout, AnNeProgramsDialog) {
    fixtures::NeDialog dialog;
    dialog.Width = 180, dialog.Height = 96;
    dialog.Caption = "About Sample";
    dialog.PointSize = 10;
    // The class is given either as a number or, where that is 0, by name. The third control
    // therefore comes out as Custom and shows "SampleGauge", not its own text "gauge".
    dialog.Controls = {{1, 0x50010001, 120, 74, 50, 14, 0x80, "", "OK"},
                       {0xFFFF, 0x50000000, 100, 22, 70, 8, 0x82, "", "Label:"},
                       {108, 0x50800000, 4, 80, 60, 10, 0, "SampleGauge", "gauge"}};
    fixtures::NeImage image = fixtures::SampleNe();
    image.Resources = {{ResourceTypes::Dialog, "", {{100, "", fixtures::NeDialogTemplate(dialog)}}}};
    const test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildNe(image));
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(DialogChoices(r.Set), std::vector<std::string>{"Dialog 100 \"About Sample\""});
    EXPECT_EQ(TemplateFont(r.Set.Dialogs.at(0).Value).Name, u"Helv");
    // Base units of 8 and 16 make every dialog unit exactly 2 pixels both ways, so results are
    // compared without tolerance: 180 x 96 becomes 360 x 192, and the button at 120, 74 lands at
    // 240, 148.
    const DialogDrawing drawing = LayOutDialog(r.Set, 0, {8, 16});
    EXPECT_EQ(std::tie(drawing.Width, drawing.Height), std::make_tuple(360, 192));
    ASSERT_EQ(drawing.Controls.size(), 3u);
    const DrawnControl& ok = drawing.Controls[0];
    EXPECT_EQ(std::tie(ok.X, ok.Y, ok.Width, ok.Height), std::make_tuple(240, 148, 100, 28));
    EXPECT_EQ(ok.Kind, ControlKind::PushButton);
    EXPECT_TRUE(ok.Default);
    EXPECT_EQ(ok.Text, u"OK");
    // The 16-bit id 0xFFFF is shown as -1.
    EXPECT_EQ(drawing.Controls[1].Hint, "Control -1: Static");
    EXPECT_EQ(drawing.Controls[2].Kind, ControlKind::Custom);
    EXPECT_EQ(drawing.Controls[2].Text, u"SampleGauge");
}

// One template is changed step by step, and each check sees the fields set so far. Weight is
// already 700 at the first weight check, yet 400 is expected until Extended is set.
TEST(DialogLayout, FontsOfTheTemplateOrTheSystem) {
    DialogTemplate t;
    EXPECT_FALSE(HasOwnFont(t));
    EXPECT_EQ(TemplateFont(t).Name, u"System");
    t.HasFont = true;
    t.PointSize = 9;
    t.FontName = u"Segoe UI";
    t.Weight = 700;
    t.Italic = true;
    EXPECT_TRUE(HasOwnFont(t));
    EXPECT_EQ(TemplateFont(t).Weight, 400) << "a standard template has no weight";
    t.Extended = true;
    const DialogFont f = TemplateFont(t);
    EXPECT_EQ(f.Name, u"Segoe UI");
    EXPECT_EQ(f.PointSize, 9);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_TRUE(f.Italic);
}

// Other controls win over group boxes, and within each group the earlier one wins: 45, 12 lies on
// both the radio button and the static, and gives 1. At 60, 60 only the two group boxes overlap,
// and the first is taken.
TEST(DialogLayout, APointIsOnTheFirstControlThereGroupBoxesLast) {
    DialogDrawing d;
    d.Controls = {{.Kind = ControlKind::GroupBox, .X = 0, .Y = 0, .Width = 100, .Height = 100},
                  {.Kind = ControlKind::RadioButton, .X = 10, .Y = 10, .Width = 50, .Height = 10},
                  {.Kind = ControlKind::Static, .X = 40, .Y = 5, .Width = 50, .Height = 10},
                  {.Kind = ControlKind::GroupBox, .X = 50, .Y = 50, .Width = 100, .Height = 100}};
    struct Case {
        int X, Y;
        std::optional<std::size_t> Control;
    };
    // Left and top edges belong to a control, right and bottom ones do not. The radio button spans
    // 10 to 59 across, so 60, 10 falls to the static, and 150, 150 is just outside the last group
    // box.
    const Case cases[] = {{15, 15, 1},
                          {45, 12, 1},
                          {45, 8, 2},
                          {5, 5, 0},
                          {60, 60, 0},
                          {120, 120, 3},
                          {9, 10, 0},
                          {60, 10, 2},
                          {150, 150, std::nullopt},
                          {-1, 0, std::nullopt}};
    for (const Case& k : cases)
        EXPECT_EQ(ControlAt(d, k.X, k.Y), k.Control) << k.X << "," << k.Y;
}

} // namespace
} // namespace zorbix
