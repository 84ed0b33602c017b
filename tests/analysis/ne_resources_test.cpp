// The resources of an NE program: its string table and its 16-bit dialog templates, read through
// the NE reader from a built image.
#include <gtest/gtest.h>

#include "analysis/resource_test_support.h"

namespace zorbix {
namespace {

using fixtures::NeDialog;
using fixtures::NeDialogControl;

NeDialog SampleDialog() {
    NeDialog d;
    d.X = 12, d.Y = 24, d.Width = 180, d.Height = 96;
    d.Caption = "About Sample \x96 16 bit";
    d.PointSize = 10;
    d.FontName = "Helv";
    d.Controls = {
        {1, 0x50010001, 120, 74, 50, 14, 0x80, "", "OK"},            // default push button
        {101, 0x50010003, 8, 8, 80, 10, 0x80, "", "&Verbose"},       // automatic check box
        {102, 0x50010009, 8, 22, 80, 10, 0x80, "", "&One"},          // automatic radio button
        {103, 0x50000007, 4, 36, 90, 30, 0x80, "", "Group"},         // group box
        {104, 0x50810080, 100, 8, 70, 12, 0x81, "", ""},             // edit
        {0xFFFF, 0x50000000, 100, 22, 70, 8, 0x82, "", "Label:"},    // static, id -1
        {105, 0x50A10001, 100, 32, 70, 30, 0x83, "", ""},            // list box
        {106, 0x50000000, 4, 70, 90, 8, 0x84, "", ""},               // scroll bar
        {107, 0x50210003, 100, 62, 70, 40, 0x85, "", ""},            // combo box
        {108, 0x50800000, 4, 80, 60, 10, 0, "SampleGauge", "gauge"}, // a class of its own
    };
    return d;
}

TEST(NeResources, StringTablesAndDialogsDecodeFromTheirAnsiForms) {
    fixtures::NeImage image = fixtures::SampleNe();
    image.Resources = {
        {ResourceTypes::Dialog, "", {{100, "", fixtures::NeDialogTemplate(SampleDialog())}}},
        {ResourceTypes::String,
         "",
         {{1, "", fixtures::NeStringBlock({"Hello from 16 bits", "", "Caf\xE9 \x93quoted\x94"})},
          {7, "", fixtures::NeStringBlock({"", "Ninety-seven"})}}},
    };
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildNe(image));
    ASSERT_TRUE(r.Loaded);
    const ResourceSet& set = r.Set;
    EXPECT_EQ(set.Tree.Damage, ResourceDamage::None);
    EXPECT_EQ(set.CutShort, 0u);

    const struct {
        std::uint16_t Id;
        std::u16string Text;
    } strings[] = {{0, u"Hello from 16 bits"}, {2, u"Caf\u00E9 \u201Cquoted\u201D"}, {97, u"Ninety-seven"}};
    ASSERT_EQ(set.Strings.size(), std::size(strings));
    for (std::size_t i = 0; i < set.Strings.size(); ++i) {
        EXPECT_EQ(set.Strings[i].Id, strings[i].Id);
        EXPECT_EQ(set.Strings[i].Text, strings[i].Text);
        EXPECT_EQ(set.Strings[i].Language, 0);
    }

    const Decoded<DialogTemplate>* found = FindDialogTemplate(set, 100);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->Whole);
    const DialogTemplate& d = found->Value;
    const NeDialog expected = SampleDialog();
    EXPECT_FALSE(d.Extended);
    EXPECT_EQ(d.Style, expected.Style);
    EXPECT_EQ(std::tie(d.X, d.Y, d.Width, d.Height), std::tie(expected.X, expected.Y, expected.Width, expected.Height));
    EXPECT_EQ(d.Caption, u"About Sample \u2013 16 bit");
    EXPECT_TRUE(d.HasFont);
    EXPECT_EQ(d.PointSize, 10);
    EXPECT_EQ(d.FontName, u"Helv");
    const ControlKind kinds[] = {ControlKind::PushButton, ControlKind::CheckBox,  ControlKind::RadioButton,
                                 ControlKind::GroupBox,   ControlKind::Edit,      ControlKind::Static,
                                 ControlKind::ListBox,    ControlKind::ScrollBar, ControlKind::ComboBox,
                                 ControlKind::Custom};
    ASSERT_EQ(d.Controls.size(), expected.Controls.size());
    for (std::size_t i = 0; i < d.Controls.size(); ++i) {
        SCOPED_TRACE(i);
        const DialogControl& c = d.Controls[i];
        const NeDialogControl& e = expected.Controls[i];
        EXPECT_EQ(c.Id, e.Id);
        EXPECT_EQ(c.Style, e.Style);
        EXPECT_EQ(std::tie(c.X, c.Y, c.Width, c.Height), std::tie(e.X, e.Y, e.Width, e.Height));
        EXPECT_EQ(c.Text, NamedId(AnsiText(e.Text)));
        EXPECT_EQ(KindOf(c), kinds[i]);
    }
    EXPECT_TRUE(IsUnusedControlId(d, d.Controls[5]));
    EXPECT_EQ(d.Controls[9].Class, NamedId(u"SampleGauge"));
}

// The load lists them after the entry table, before the code listing: the strings by id, the
// dialog with its controls, and no languages, which NE resources do not have.
TEST(NeResources, TheLoadListsThemAfterTheEntryTable) {
    fixtures::NeImage image = fixtures::SampleNe();
    image.Resources = {
        {ResourceTypes::String, "", {{1, "", fixtures::NeStringBlock({"Hello from 16 bits"})}}},
        {ResourceTypes::Dialog, "", {{100, "", fixtures::NeDialogTemplate(SampleDialog())}}},
    };
    test::LoadedResources r = test::LoadResourceBytes(fixtures::BuildNe(image));
    ASSERT_TRUE(r.Loaded);
    const std::vector<std::string> lines = r.File->Lines();
    const auto banner = std::find(lines.begin(), lines.end(), test::ResourcesBanner);
    ASSERT_NE(banner, lines.end());
    const auto entryTable =
        std::find(lines.begin(), lines.end(), "+++++++++++++++++++ ENTRY TABLE FUNCTIONS ++++++++++++++++++");
    EXPECT_LT(entryTable, banner);
    const std::vector<std::string> section(banner, std::find(banner, lines.end(), test::CodeListingBanner));
    const auto has = [&](const std::string& line) {
        return std::find(section.begin(), section.end(), line) != section.end();
    };
    EXPECT_TRUE(has("Number of Resources = 0002 (decimal)"));
    EXPECT_TRUE(has("   String 0 ->\"Hello from 16 bits\""));
    EXPECT_TRUE(has("Dialog 100 ->\"About Sample \\u2013 16 bit\""));
    EXPECT_TRUE(has("   Control 101 Button 8, 8, 80 x 10 ->\"&Verbose\""));
    EXPECT_TRUE(has("   Control -1 Static 100, 22, 70 x 8 ->\"Label:\""));
    for (const std::string& line : section)
        EXPECT_EQ(line.find("Language"), std::string::npos) << line;
}

} // namespace
} // namespace zorbix
