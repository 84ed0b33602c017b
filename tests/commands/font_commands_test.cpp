// Select Font and Save Default Font through the scripted host: the dialog's start, what it
// changes and keeps, the page division measured again, and the default font in the settings
// file for the next start.
#include "commands/font_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "commands/command_table.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/pages.h"

namespace zorbix {
namespace {

class FontCommands : public testing::Test {
  protected:
    FontCommands() {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) PreviousConfig = previous;
        setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
        State->View.ListingShown = true;
        State->Listing.LineCount = 1000;
    }
    ~FontCommands() override {
        if (PreviousConfig)
            setenv("XDG_CONFIG_HOME", PreviousConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // The 10-point bold face a user picks.
    static FontDialogData TenPointBold() {
        FontDialogData d;
        d.FaceName = "Liberation Mono";
        d.PointSize = 10;
        d.Weight = 700;
        d.StyleText = "Bold";
        return d;
    }

    std::optional<std::string> PreviousConfig;
    test::TempDir Dir;
    std::unique_ptr<DisassemblyState> State = std::make_unique<DisassemblyState>();
    test::ScriptedHost Host;
    CommandContext c{*State, Host};
};

TEST_F(FontCommands, TheDialogStartsFromTheViewFontAndItsFlags) {
    RunCommand(c, CommandId::SelectFont);
    ASSERT_EQ(Host.FontDialogsShown.size(), 1u);
    const FontDialogData& d = Host.FontDialogsShown[0];
    EXPECT_EQ(d.FaceName, "Courier New");
    EXPECT_DOUBLE_EQ(d.PointSize, 8.25); // 11 pixels at 96 dpi
    EXPECT_EQ(d.Weight, 400);
    EXPECT_EQ(d.StyleText, "Regular");
    EXPECT_TRUE(d.UseStyleText); // the default flags 195 ask for the style text
    EXPECT_FALSE(d.FixedPitchOnly);
    State->Settings.FontDialogFlags = 195 | 0x4000;
    RunCommand(c, CommandId::SelectFont);
    EXPECT_TRUE(Host.FontDialogsShown[1].FixedPitchOnly);
}

TEST_F(FontCommands, AChosenFontChangesTheFieldsTheDialogEditsAndRebuildsTheView) {
    LogFont& f = State->Settings.ViewLogFont;
    f.CharSet = 238;
    f.Quality = 5;
    f.Width = 7;
    FontDialogData choice = TenPointBold();
    choice.Italic = choice.Underline = choice.StrikeOut = true;
    Host.FontChoices.push_back(choice);
    Host.Printed.RowHeight = 20;
    RunCommand(c, CommandId::SelectFont);
    EXPECT_EQ(f.FaceName, "Liberation Mono");
    EXPECT_EQ(f.Height, -13);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_EQ(f.Italic, 1);
    EXPECT_EQ(f.Underline, 1);
    EXPECT_EQ(f.StrikeOut, 1);
    EXPECT_EQ(State->Settings.FontStyleText, "Bold");
    EXPECT_EQ(f.CharSet, 238); // the rest is kept
    EXPECT_EQ(f.Quality, 5);
    EXPECT_EQ(f.Width, 7);
    EXPECT_EQ(f.PitchAndFamily, 49);
    EXPECT_EQ(Host.SurfacesPrepared, 1);
    EXPECT_EQ(State->View.LinesPerPage, 47u); // 960 / 20 - 1 on the new font
    EXPECT_EQ(PagesFor(State->Listing.LineCount, State->View.LinesPerPage), 24u);
    EXPECT_EQ(Host.Repaints, 1);

    // Cancel rebuilds the same font; a name past its room is cut whole.
    RunCommand(c, CommandId::SelectFont);
    EXPECT_EQ(f.FaceName, "Liberation Mono");
    EXPECT_EQ(Host.SurfacesPrepared, 2);
    choice.FaceName = std::string(30, 'x') + "\xC3\xA9";
    Host.FontChoices.push_back(choice);
    RunCommand(c, CommandId::SelectFont);
    EXPECT_EQ(f.FaceName, std::string(30, 'x'));
}

TEST_F(FontCommands, SaveDefaultFontKeepsWhatTheFileGotSinceStartAndTheNextStartUsesIt) {
    Host.FontChoices.push_back(TenPointBold());
    RunCommand(c, CommandId::SelectFont);
    // What the open dialog wrote after the start.
    IniFile since;
    since.Set("Directory", "LastDir", "/data/programs");
    since.Set("FILE FILTER", "Filter", "4");
    ASSERT_TRUE(since.Save(SettingsFilePath()));
    EXPECT_TRUE(RunCommand(c, CommandId::SaveDefaultFont));

    IniFile saved;
    ASSERT_TRUE(saved.Load(SettingsFilePath()));
    EXPECT_EQ(saved.GetString("Directory", "LastDir", "", 99), "/data/programs");
    EXPECT_EQ(saved.GetString("DEFAULT FONT", "F1", "", 99), "13");
    EXPECT_EQ(saved.GetString("DEFAULT FONT", "F5", "", 99), "700");
    EXPECT_EQ(saved.GetString("DEFAULT FONT", "F16", "", 99), "Bold");
    SettingsRecord next;
    ReadStartupSettings(next, saved);
    EXPECT_EQ(next.ViewLogFont.Height, -13);
    EXPECT_EQ(next.ViewLogFont.Weight, 700);
    EXPECT_EQ(next.ViewLogFont.FaceName, "Liberation Mono");
    EXPECT_EQ(next.FontStyleText, "Bold");
    EXPECT_EQ(next.FilterIndex, 4u);
}

} // namespace
} // namespace zorbix
