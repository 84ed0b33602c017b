// The print preview's pages: its buttons' enable rules, its text field and the pairing of two
// pages on the first, middle and last pages and with a single page; the page windows' places.
#include "output/preview_pages.h"

#include <gtest/gtest.h>

namespace zorbix {
namespace {

// What a user would see of the preview's state: the page field's text and whether each step button
// can be pressed. The tests change a PreviewPages through its free functions, and ExpectShown
// compares this picture after each step, so field and buttons are checked together.
struct Shown {
    std::string Field;
    bool Previous, Next;
};

Shown Look(const PreviewPages& p) { return {PreviewFieldText(p), PreviousEnabled(p), NextEnabled(p)}; }

// The button checks print the wanted field text on failure, which tells which step of a long
// sequence went wrong.
void ExpectShown(const PreviewPages& p, const Shown& want) {
    const Shown got = Look(p);
    EXPECT_EQ(got.Field, want.Field);
    EXPECT_EQ(got.Previous, want.Previous) << want.Field;
    EXPECT_EQ(got.Next, want.Next) << want.Field;
}

TEST(PreviewPages, StepsThroughOneAndTwoPagesFromTheFirstPage) {
    PreviewPages p = OpenPreview(1, 18);
    ExpectShown(p, {"Page 1", false, true});
    PreviousPage(p); // disabled: nothing happens
    ExpectShown(p, {"Page 1", false, true});
    NextPage(p);
    ExpectShown(p, {"Page 2", true, true});
    ShowTwoPages(p);
    EXPECT_TRUE(SecondPageShown(p));
    // With two pages up the field names both, and a step still moves by one page, not by a pair: 2
    // - 3 is followed by 3 - 4.
    ExpectShown(p, {"Page 2 - 3", true, true});
    NextPage(p);
    ExpectShown(p, {"Page 3 - 4", true, true});
    PreviousPage(p);
    PreviousPage(p);
    ExpectShown(p, {"Page 1 - 2", false, true});
    ShowOnePage(p);
    EXPECT_FALSE(p.TwoPages);
    ExpectShown(p, {"Page 1", false, true});
}

TEST(PreviewPages, OnTheLastPageTwoPagesShowTheLastTwo) {
    PreviewPages p = OpenPreview(18, 18);
    ExpectShown(p, {"Page 18", true, false});
    // Page 18 has no successor, so the pair moves back to begin at 17. Next stays disabled because
    // the pair already ends on the last page, and calling NextPage anyway must change nothing.
    ShowTwoPages(p);
    ExpectShown(p, {"Page 17 - 18", true, false});
    NextPage(p);
    ExpectShown(p, {"Page 17 - 18", true, false});
    PreviousPage(p);
    ExpectShown(p, {"Page 16 - 17", true, true});

    PreviewPages middle = OpenPreview(9, 18);
    // Away from the end the current page stays the first of the pair.
    ShowTwoPages(middle);
    ExpectShown(middle, {"Page 9 - 10", true, true});
    // Opened past the end (the view straddles into a page that does not exist): the last one.
    ExpectShown(OpenPreview(40, 18), {"Page 18", true, false});
}

TEST(PreviewPages, AOnePageListingLeavesTheSecondWindowEmpty) {
    PreviewPages p = OpenPreview(1, 1);
    ExpectShown(p, {"Page 1", false, false});
    ShowTwoPages(p);
    // The two-page mode is kept although there is no page 2 to show, so the mode and
    // SecondPageShown must be asked separately.
    EXPECT_TRUE(p.TwoPages);
    EXPECT_FALSE(SecondPageShown(p));
    ExpectShown(p, {"Page 1", false, false});
}

TEST(PreviewPages, APrintFromThePreviewRebuildsItForTheNewPageDivision) {
    PreviewPages p = OpenPreview(17, 18);
    ShowTwoPages(p);
    // The pair 17 - 18 lies past the new end at 9 and is pulled back to 8 - 9. Growing to 30 pages
    // then leaves it in place and only enables Next again.
    RebuildPreview(p, 9, true); // fewer, longer pages: the last two
    ExpectShown(p, {"Page 8 - 9", true, false});
    RebuildPreview(p, 30, true);
    ExpectShown(p, {"Page 8 - 9", true, true});
    RebuildPreview(p, 30, false); // a landscape paper now: one page
    EXPECT_FALSE(p.TwoPages);
    ExpectShown(p, {"Page 8", true, true});
}

TEST(PreviewPages, TwoPagesOnlyForAPageNotWiderThanHigh) {
    EXPECT_TRUE(TwoPagesEnabled({600, 600, 5100, 6600, PageOrientation::Portrait}));
    EXPECT_TRUE(TwoPagesEnabled({600, 600, 6000, 6000, PageOrientation::Portrait}));
    EXPECT_FALSE(TwoPagesEnabled({600, 600, 6600, 5100, PageOrientation::Landscape}));
    // In dots this page is higher than wide, 3300 against 5100, and it is marked portrait. Only
    // dividing each side by its own resolution shows 11 inches against 8.5.
    EXPECT_FALSE(TwoPagesEnabled({300, 600, 3300, 5100, PageOrientation::Portrait})); // 11 x 8.5 inches
}

TEST(PreviewLayout, PagesFitTheAreaInTheirProportionsPortraitOrLandscape) {
    const PageGeometry portrait{100, 100, 850, 1100, PageOrientation::Portrait};
    const PageGeometry landscape{100, 100, 1100, 850, PageOrientation::Landscape};
    struct Case {
        const char* What;
        int W, H;
        PageGeometry Page;
        bool Two;
    };
    const Case cases[] = {
        {"portrait in a wide area", 600, 400, portrait, false},
        {"portrait in a tall area", 400, 900, portrait, false},
        {"landscape in a wide area", 900, 400, landscape, false},
        {"landscape in a tall area", 400, 900, landscape, false},
        {"two portrait pages in a wide area", 600, 400, portrait, true},
        {"two portrait pages in a narrow area", 500, 900, portrait, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const PreviewLayout l = LayoutPreview(c.W, c.H, c.Page, c.Two);
        const double ratio = double(c.Page.Width) / c.Page.Height;
        EXPECT_NEAR(double(l.First.Width) / l.First.Height, ratio, 0.01);
        // The right edge of everything shown, so for two pages the measured width includes the
        // gap. In the 600 x 400 area a height of 380 would need about 617 pixels for the pair,
        // more than the allowed 570, so there the width is the side that touches.
        const int right = c.Two ? l.Second.X + l.Second.Width : l.First.X + l.First.Width;
        // Within 95 % of the area, touching it on one side, centred.
        EXPECT_LE(right - l.First.X, c.W * 95 / 100 + 1);
        EXPECT_LE(l.First.Height, c.H * 95 / 100 + 1);
        // The two pixels of slack allow for sizes rounded to whole pixels; without this check a
        // layout far too small would pass.
        EXPECT_TRUE(right - l.First.X >= c.W * 95 / 100 - 2 || l.First.Height >= c.H * 95 / 100 - 2);
        EXPECT_NEAR(l.First.X, c.W - right, 1);
        EXPECT_NEAR(l.First.Y, c.H - l.First.Y - l.First.Height, 1);
        if (c.Two) {
            EXPECT_EQ(l.Second.X, l.First.X + l.First.Width + 30);
            EXPECT_EQ(l.Second.Y, l.First.Y);
            EXPECT_EQ(l.Second.Width, l.First.Width);
            EXPECT_EQ(l.Second.Height, l.First.Height);
        }
    }
}

// A sheet of 8.5 x 11 inches at 100 dpi whose printer keeps a quarter inch free all round.
const PageGeometry Letter{100, 100, 800, 1050, PageOrientation::Portrait, 850, 1100, 25, 25};

TEST(PreviewLayout, TheZoomSizesTheSheetsAndTheViewScrollsOverWhatIsLarger) {
    struct Case {
        const char* What;
        PreviewZoom Zoom;
        bool Two;
        int Width, Height; // of the first sheet
        bool Scrolls;
    };
    const Case cases[] = {
        {"the whole page", {PreviewFit::Page}, false, 294, 380, false}, // 95 % of 400 high
        {"as wide as the area", {PreviewFit::Width}, false, 570, 737, true},
        {"two as wide as the area", {PreviewFit::Width}, true, 270, 349, false},
        {"at its own size on a 96-dpi screen", {PreviewFit::Factor, 1.0}, false, 816, 1056, true},
        {"at twice that", {PreviewFit::Factor, 2.0}, false, 1632, 2112, true},
        {"past the largest zoom", {PreviewFit::Factor, 50.0}, false, 6528, 8448, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const PreviewLayout l = LayoutPreview(600, 400, Letter, c.Two, c.Zoom, 96, 96);
        EXPECT_NEAR(l.First.Width, c.Width, 1);
        EXPECT_NEAR(l.First.Height, c.Height, 1);
        EXPECT_EQ(l.Width > 600 || l.Height > 400, c.Scrolls);
        // The sheets lie inside what the view shows, with a margin where it scrolls.
        const int right = (c.Two ? l.Second.X + l.Second.Width : l.First.X + l.First.Width);
        EXPECT_GE(l.First.X, 0);
        EXPECT_GE(l.First.Y, 0);
        EXPECT_LE(right, l.Width);
        EXPECT_LE(l.First.Y + l.First.Height, l.Height);
        EXPECT_NEAR(l.First.X, l.Width - right, 1); // centred
        EXPECT_NEAR(ShownFactor(l.First, Letter, 96), double(l.First.Width) / 816, 0.002);
    }
}

TEST(PreviewLayout, ThePageLiesInsideTheSheetsMarginsAsPrinted) {
    const PreviewRect sheet{10, 20, 850 / 2, 1100 / 2};
    const PreviewRect page = PrintableArea(sheet, Letter);
    EXPECT_EQ(page.X, 10 + 13); // a quarter inch of 8.5 on 425 pixels, rounded
    EXPECT_EQ(page.Y, 20 + 13);
    EXPECT_EQ(page.Width, 400);
    EXPECT_EQ(page.Height, 525);
    // A device that names no paper: the page is the whole sheet.
    const PageGeometry noPaper{100, 100, 800, 1050, PageOrientation::Portrait};
    const PreviewRect whole = PrintableArea(sheet, noPaper);
    EXPECT_EQ(whole.X, sheet.X);
    EXPECT_EQ(whole.Width, sheet.Width);
}

TEST(PreviewLayout, TheWheelZoomsAQuarterANotchWithinItsBounds) {
    EXPECT_EQ(WheelZoom(1.0, 1).Fit, PreviewFit::Factor);
    EXPECT_DOUBLE_EQ(WheelZoom(1.0, 1).Factor, 1.25);
    EXPECT_DOUBLE_EQ(WheelZoom(1.0, -2).Factor, 0.64);
    EXPECT_DOUBLE_EQ(WheelZoom(0.3, 1).Factor, 0.375); // from the fitted page's own factor
    EXPECT_DOUBLE_EQ(WheelZoom(7.0, 3).Factor, MaxZoomFactor);
    EXPECT_DOUBLE_EQ(WheelZoom(0.12, -3).Factor, MinZoomFactor);
}

} // namespace
} // namespace zorbix
