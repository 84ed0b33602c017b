// Lines selected for copying: by a press and a drag, by Shift with the view's keys, the view
// following the moving end; the copy is the lines as they stand, the address a code line's own.
#include <gtest/gtest.h>

#include "listing/listing_reader.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "view/listing_attach.h"
#include "view/selection.h"
#include "view/view_rows.h"

namespace zorbix {
namespace {

class Selection : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateLineArrays(*Listing, Host, 0));
        ASSERT_TRUE(CreateWorkingFile(*Listing, {Dir.Path().string()}));
        for (std::uint32_t n = 0; n < 300; ++n)
            WriteLine(*Listing, n % 3 == 0 ? std::string(":0040") + std::to_string(1000 + n) + " 90  nop"
                                           : "line " + std::to_string(n) + "  ");
        View.LinesPerScreen = 10;
        View.LinesPerPage = 60; // a page of 56 lines
        AttachListing(View, *Listing);
    }
    void TearDown() override { DeleteWorkingFile(*Listing); }

    test::TempDir Dir;
    test::ScriptedHost Host;
    std::unique_ptr<ListingStore> Listing = std::make_unique<ListingStore>();
    ViewState View;
};

TEST_F(Selection, APressSelectsALineAndADragOrShiftPressReachesFromItsAnchor) {
    LineSelection& s = View.Selection;
    SelectLine(s, 12, false);
    EXPECT_TRUE(IsSelected(s, 12));
    EXPECT_FALSE(IsSelected(s, 11));
    SelectLine(s, 7, true); // dragged up past where it began
    EXPECT_EQ(FirstSelected(s), 7u);
    EXPECT_EQ(LastSelected(s), 12u);
    SelectLine(s, 20, true);
    EXPECT_EQ(FirstSelected(s), 12u);
    EXPECT_EQ(LastSelected(s), 20u);
    SelectLine(s, 3, false); // a new press starts afresh
    EXPECT_EQ(FirstSelected(s), 3u);
    EXPECT_EQ(LastSelected(s), 3u);
}

TEST_F(Selection, TheCopyIsTheLinesAsTheyStandEachEndedByALineFeed) {
    EXPECT_EQ(SelectedText(*Listing, View.Selection), ""); // nothing selected
    SelectLine(View.Selection, 3, false);
    SelectLine(View.Selection, 1, true);
    EXPECT_EQ(SelectedText(*Listing, View.Selection), "line 1  \nline 2  \n:00401003 90  nop\n");
    // The rows of the view name their lines and show which are selected.
    ViewSlice slice;
    BuildRows(View, *Listing, slice);
    ASSERT_EQ(slice.Rows.size(), 10u);
    EXPECT_EQ(slice.Rows[0].Line, NoLine); // the separator of page 1
    for (std::uint32_t r = 1; r < slice.Rows.size(); ++r) {
        EXPECT_EQ(slice.Rows[r].Line, r - 1);
        EXPECT_EQ(slice.Rows[r].Selected, r - 1 >= 1 && r - 1 <= 3) << r;
    }
}

TEST_F(Selection, CopyAddressTakesACodeLinesFieldOnly) {
    EXPECT_EQ(LineAddressText(*Listing, 3), "00401003");
    EXPECT_EQ(LineAddressText(*Listing, 4), std::nullopt);
    EXPECT_EQ(LineAddressText(*Listing, 5000), std::nullopt); // past the listing
}

TEST_F(Selection, ShiftWithTheViewsKeysMovesTheActiveEndAndTheViewFollows) {
    struct Step {
        ViewKey Key;
        std::uint32_t First, Last, Top;
    };
    // Ten rows from line 50: the separator of page 2 (line 56) takes one, so lines 50 to 58 show.
    View.TopLine = 50;
    EXPECT_EQ(LastLineShown(View, 50), 58u);
    const Step steps[] = {
        {ViewKey::Down, 50, 50, 50},     // a selection begins at the top line
        {ViewKey::Down, 50, 51, 50},     //
        {ViewKey::PageDown, 50, 60, 52}, // nine lines on; the view brings line 60 to its last row
        {ViewKey::Up, 50, 59, 52},       //
        {ViewKey::Home, 0, 50, 0},       // the active end goes to line 0, the anchor stays
        {ViewKey::End, 50, 299, 290},    // the last line, on the last row
        {ViewKey::PageUp, 50, 290, 290}, // still on the screen
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.Key));
        ASSERT_TRUE(ExtendSelectionByKey(View, *Listing, step.Key));
        EXPECT_EQ(FirstSelected(View.Selection), step.First);
        EXPECT_EQ(LastSelected(View.Selection), step.Last);
        EXPECT_EQ(View.TopLine, step.Top);
        EXPECT_GE(View.Selection.Active, View.TopLine);
        EXPECT_LE(View.Selection.Active, LastLineShown(View, View.TopLine));
    }
    LineBuffer buffer;
    EXPECT_EQ(View.TopLineText, ReadLine(*Listing, View.TopLine, buffer));
    View.ListingShown = false;
    EXPECT_FALSE(ExtendSelectionByKey(View, *Listing, ViewKey::Down));
}

TEST_F(Selection, ALoadClearsTheSelectionTheSidewaysScrollAndAHeldStatus) {
    SelectLine(View.Selection, 4, false);
    View.Sideways = 120;
    View.StatusHeld = true;
    ResetViewForLoad(View);
    EXPECT_FALSE(View.Selection.Any);
    EXPECT_EQ(View.Sideways, 0u);
    EXPECT_FALSE(View.StatusHeld);
}

} // namespace
} // namespace zorbix
