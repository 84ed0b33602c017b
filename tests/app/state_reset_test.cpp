// What a load clears of the previous listing and what it keeps: each record's own reset, all run
// by ResetForLoad.
#include <gtest/gtest.h>

#include "app/state.h"

namespace zorbix {
namespace {

// A state as a shown listing leaves it, every place moved away from its start.
void Use(DisassemblyState& s) {
    s.View.TopLine = 40;
    s.View.ListingShown = true;
    s.View.TopLineText = ":00401000 C3 ret";
    s.View.ScrollScale = 3;
    s.View.LinesPerScreen = 33;
    s.View.LineHeight = 17;
    s.View.LinesPerPage = 71;
    s.View.ScreenDotsPerInch = 120;
    s.Navigation.JumpBack = 12;
    s.Navigation.Calls.Depth = 2;
    s.Navigation.GotoLocation = SegmentAddress(3, 0x10);
    s.Navigation.SearchLine = 9;
    s.Navigation.FoundLine = 8;
    s.Navigation.FoundTopLine = 5;
    s.Navigation.Find.FindData.Text = "needle";
    s.Navigation.Find.FindDialogOpen = true;
    s.Navigation.Find.SearchDone = true;
    s.Navigation.Lists.Imports.Open = true;
    s.Hex.HexDataOpen = true;
    s.Hex.DataSegmentIndex = s.Hex.ShownDataSegmentIndex = 2;
    s.Hex.HexDataPage = 4;
    s.Hex.BlocksRead = 7;
    s.Image.IsNE = true;
    s.Image.ExportCount = 3;
    s.Walk.CodeStartAddress = 0x401000;
    s.Walk.SegmentFirstLine[1] = 20;
    s.Listing.LineCount = 500;
    s.Listing.EntryPointLineKnown = true;
    s.Listing.StringRefPending = true;
    s.Strings.StringRefCount = 4;
    s.Settings.FilterIndex = 5;
    s.Settings.RawBinary16BitChoice = true;
}

TEST(StateReset, ALoadClearsThePreviousListingAndKeepsTheScreenTheSettingsAndTheWindows) {
    auto state = std::make_unique<DisassemblyState>();
    DisassemblyState& s = *state;
    Use(s);
    ASSERT_TRUE(ResetForLoad(s));

    // Cleared: where the view stands, the places of navigation and search, the hex data display's
    // segment and page, and everything that described the file and its listing.
    EXPECT_EQ(s.View.TopLine, 0u);
    EXPECT_FALSE(s.View.ListingShown);
    EXPECT_EQ(s.View.TopLineText, "");
    EXPECT_EQ(s.View.ScrollScale, 1u);
    EXPECT_FALSE(s.Navigation.JumpBack);
    EXPECT_EQ(s.Navigation.Calls.Depth, 0u);
    EXPECT_EQ(s.Navigation.GotoLocation, CodeAddress{});
    EXPECT_EQ(s.Navigation.SearchLine, 0u);
    EXPECT_FALSE(s.Navigation.Find.SearchDone);
    EXPECT_EQ(s.Hex.DataSegmentIndex, 0u);
    EXPECT_EQ(s.Hex.ShownDataSegmentIndex, 0u);
    EXPECT_EQ(s.Hex.HexDataPage, 1u);
    EXPECT_FALSE(s.Image.IsNE);
    EXPECT_EQ(s.Image.ExportCount, 0u);
    EXPECT_EQ(s.Image.ExportNames.size(), MaxExports);
    EXPECT_EQ(s.Walk.CodeStartAddress, 0u);
    EXPECT_EQ(s.Walk.SegmentFirstLine[1], 0u);
    EXPECT_EQ(s.Listing.LineCount, 0u);
    EXPECT_FALSE(s.Listing.EntryPointLineKnown);
    EXPECT_FALSE(s.Listing.StringRefPending);
    EXPECT_EQ(s.Strings.StringRefCount, 0u);
    EXPECT_EQ(s.Input.FileBufferSize, DetectionBufferSize);

    // Kept: the screen and the page as measured, the settings, the Find dialog's text, and the
    // windows open, which the load's closers close.
    EXPECT_EQ(s.View.LinesPerScreen, 33u);
    EXPECT_EQ(s.View.LineHeight, 17u);
    EXPECT_EQ(s.View.LinesPerPage, 71u);
    EXPECT_EQ(s.View.ScreenDotsPerInch, 120u);
    EXPECT_EQ(s.Navigation.Find.FindData.Text, "needle");
    EXPECT_TRUE(s.Navigation.Find.FindDialogOpen);
    EXPECT_TRUE(s.Navigation.Lists.Imports.Open);
    EXPECT_TRUE(s.Hex.HexDataOpen);
    EXPECT_EQ(s.Hex.BlocksRead, 7u);
    EXPECT_EQ(s.Settings.FilterIndex, 5u);
    EXPECT_TRUE(s.Settings.RawBinary16BitChoice);
    ReleaseAll(s);
}

} // namespace
} // namespace zorbix
