// Moves of the view's top line and the scroll bar mapping, over plain view states.
#include "view/scrolling.h"

#include <gtest/gtest.h>

#include "view/pages.h"
#include "view/status_text.h"

namespace zorbix {
namespace {

// The scale defaults to 1, where one bar unit is one line, so tests that don't concern the bar can
// leave it out.
ViewState View(std::uint32_t top, std::uint32_t screen, std::uint32_t scale = 1) {
    ViewState v;
    v.TopLine = top;
    v.LinesPerScreen = screen;
    v.ScrollScale = scale;
    v.LinesPerPage = 60; // 56 listing lines a page
    v.ListingShown = true;
    return v;
}

// The expected scale is the largest top line divided by 65535, rounded down, plus one. With 65535
// + 30 lines and 30 rows the top line can reach 65535, which gives 2, and one line fewer gives 1.
// For 2,000,000 lines and 40 rows, 1999960 / 65535 is cut to 30, so the scale is 31.
TEST(Scrolling, ScaleKeepsTheRangeWithinSixteenBits) {
    EXPECT_EQ(ScrollScaleFor(65535 + 30, 30), 2u);
    EXPECT_EQ(ScrollScaleFor(65534 + 30, 30), 1u);
    EXPECT_EQ(ScrollScaleFor(10, 30), 1u); // shorter than the window
    EXPECT_EQ(ScrollScaleFor(2'000'000, 40), 31u);
    ViewState v = View(0, 40, ScrollScaleFor(2'000'000, 40));
    EXPECT_LE(ScrollRange(2'000'000, v), 65535u);
    // Ten lines less thirty rows would wrap around in unsigned arithmetic, so both results have to
    // stop at 0.
    EXPECT_EQ(MaxTopLine(10, 30), 0u);
    EXPECT_EQ(ScrollRange(10, View(0, 30)), 0u);
}

// Page starts fall on lines 0, 56, 112, ...: a screen of 30 from line 27 to 56 shows one.
struct KeyCase {
    const char* Name;
    std::uint32_t Lines, Top, Screen;
    ViewKey Key;
    std::uint32_t Expected;
};

// A page move keeps one line of overlap: 29 lines for 30 rows, as from 60 to 89. A separator above
// the last row costs one line more, so 40 goes to 68. Moves down stop at 1000 - 30 = 970, while
// End stops 100 lines earlier, at 870.
TEST(Scrolling, KeysKeepTopLineWithinTheListing) {
    const KeyCase cases[] = {
        {"up at the top", 1000, 0, 30, ViewKey::Up, 0},
        {"up", 1000, 5, 30, ViewKey::Up, 4},
        {"down", 1000, 5, 30, ViewKey::Down, 6},
        {"down on the last screen", 1000, 970, 30, ViewKey::Down, 970},
        {"down on a short listing", 10, 0, 30, ViewKey::Down, 0},
        {"page down", 1000, 60, 30, ViewKey::PageDown, 89},
        {"page down from the first line takes back the first separator's row", 1000, 0, 30, ViewKey::PageDown, 28},
        {"page down near the end", 1000, 950, 30, ViewKey::PageDown, 970},
        {"page down at exactly two screens from the end", 120, 60, 30, ViewKey::PageDown, 89},
        {"page down on a short listing", 10, 0, 30, ViewKey::PageDown, 0},
        {"page down over a separator takes back its row", 1000, 40, 30, ViewKey::PageDown, 68},
        {"page down with a separator on the last row moves whole", 1000, 27, 30, ViewKey::PageDown, 56},
        {"page up", 1000, 100, 30, ViewKey::PageUp, 71},
        {"page up across a page start keeps the old top line on screen", 1000, 60, 30, ViewKey::PageUp, 32},
        {"page up within the first screen", 1000, 30, 30, ViewKey::PageUp, 0},
        {"home", 1000, 500, 30, ViewKey::Home, 0},
        {"end stops before the trailer", 1000, 0, 30, ViewKey::End, 870},
        {"end on a listing shorter than a screen and the trailer", 120, 5, 30, ViewKey::End, 0},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ViewState v = View(k.Top, k.Screen);
        EXPECT_EQ(KeyedTopLine(v, k.Lines, k.Key), k.Expected);
    }
}

TEST(Scrolling, KeysDoNothingWithoutAListing) {
    ViewState v = View(5, 30);
    v.ListingShown = false;
    // The result tells whether the key was taken; when it is false the top line must be left as it
    // was.
    EXPECT_FALSE(HandleViewKey(v, 1000, ViewKey::Down));
    EXPECT_EQ(v.TopLine, 5u);
    v.ListingShown = true;
    EXPECT_TRUE(HandleViewKey(v, 1000, ViewKey::Down));
    EXPECT_EQ(v.TopLine, 6u);
}

TEST(Scrolling, BarActionsMapThroughTheScale) {
    // The largest top line is 196605, and at scale 4 the bar's range ends at 49151. Multiplied
    // back, that is 196604, one line short of the last screen, so a thumb at its maximum can't
    // rely on the multiplication alone.
    const std::uint32_t lines = 65535 * 3 + 30;              // scale 4
    ViewState v = View(1010, 30, ScrollScaleFor(lines, 30)); // no page starts on lines 1010 to 1039
    ASSERT_EQ(v.ScrollScale, 4u);
    // Line and page actions move by listing lines whatever the scale; the thumb position is what
    // gets multiplied, so 100 becomes 400.
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::LineDown), 1011u);
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::LineUp), 1009u);
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::PageDown), 1039u);
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::Thumb, 100), 400u);
    // A drag to the maximum shows the last screen, whatever the scale cut off.
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::Thumb, ScrollRange(lines, v)), lines - 30);
    EXPECT_EQ(ScrolledTopLine(v, lines, ScrollAction::Thumb, 65535), lines - 30);
    // The bar is set from TopLine after every move, so single lines never drift the thumb.
    v.TopLine = 1003;
    EXPECT_EQ(ScrollPosition(v), 250u);
    EXPECT_EQ(WheeledTopLine(v, lines, 2), 1009u);
    EXPECT_EQ(WheeledTopLine(View(2, 30), lines, -1), 0u);
}

TEST(Pages, SeparatorsAndPageDivision) {
    EXPECT_EQ(PageSeparatorText(3),
              "|------------------------------ Start of Page 3 --------------------------------|");
    EXPECT_TRUE(StartsPage(0, 60));
    EXPECT_TRUE(StartsPage(112, 60));
    EXPECT_FALSE(StartsPage(111, 60));
    // Lines count from 0 and pages from 1, so 55 / 56 + 1 is 1 and 56 / 56 + 1 is 2.
    EXPECT_EQ(PageOfLine(55, 60), 1u);
    EXPECT_EQ(PageOfLine(56, 60), 2u);
    EXPECT_EQ(PagesFor(112, 60), 2u);
    EXPECT_EQ(PagesFor(113, 60), 3u);
    EXPECT_EQ(PagesFor(0, 60), 1u); // never 0 pages
}

TEST(StatusText, OnePageFormUntilTheScreenStraddlesAPageStart) {
    for (std::uint32_t top : {0u, 27u, 28u, 55u, 56u}) {
        SCOPED_TRACE(top);
        const VisiblePages p = VisiblePagesFor(top, 30, 60, 1000);
        const bool straddles = top >= 28 && top <= 55;
        EXPECT_EQ(p.First, top < 56 ? 1u : 2u);
        EXPECT_EQ(p.Last, p.First + (straddles ? 1 : 0));
        EXPECT_EQ(p.Count, 18u);
    }
    // A screen taller than a page keeps the one-page form.
    EXPECT_EQ(VisiblePagesFor(30, 70, 60, 1000).Last, 1u);
    EXPECT_EQ(ViewStatusText({1, 1, 18}, "", "", "a.exe"), "Pg 1 of 18  File:a.exe");
    EXPECT_EQ(
        ViewStatusText({1, 2, 18}, "", AddressPartText(FlatAddress(ListingKind::Flat32, 0x401000), 0x400), "a.exe"),
        "Pg 1 and 2 of 18  Code Data @:00401000 @Offset 00000400h in File:a.exe");
    EXPECT_EQ(ViewStatusText({1, 2, 18}, IncompleteMark,
                             AddressPartText(FlatAddress(ListingKind::Flat32, 0x401000), 0x400), "a.exe"),
              "Pg 1 and 2 of 18 (Incomplete)  Code Data @:00401000 @Offset 00000400h in File:a.exe");
}

} // namespace
} // namespace zorbix
