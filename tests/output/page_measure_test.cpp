// The page division measured on a printer: the rows of a page over its height, resolutions and
// row heights, the collapses that must not reach the view, the default paper, and the landscape
// swap.
#include "output/page_measure.h"

#include <gtest/gtest.h>

#include "app/state.h"
#include "support/scripted_host.h"
#include "view/pages.h"

namespace zorbix {
namespace {

constexpr auto Portrait = PageOrientation::Portrait;
constexpr auto Landscape = PageOrientation::Landscape;

// The expected counts fit one rule: the page height in screen pixels over the row height, rounded
// to the nearest whole number, less one, and at least 5. 6000 dots at 600 dpi are 10 inches or 960
// pixels at 96 dpi, which is 60 rows of 16 and so 59 lines.
TEST(MeasureLinesPerPage, RowsOfThePrintersPageInScreenPixels) {
    struct Case {
        const char* What;
        PageGeometry Page;
        std::uint32_t ScreenDpi, Row, Lines;
    };
    // Where the quotient rounds to 0 or 1, as in 96 / 200 or 10 / 16, taking one off leaves
    // nothing or goes below zero, which would wrap to a huge unsigned count. The floor of 5 has to
    // catch both.
    const Case cases[] = {
        {"10 inches at 600 dpi, 16-pixel rows", {600, 600, 4800, 6000, Portrait}, 96, 16, 59},
        {"the same page on a 300 dpi printer", {300, 300, 2400, 3000, Portrait}, 96, 16, 59},
        {"a 120 dpi screen: the page is taller in its pixels", {600, 600, 4800, 6000, Portrait}, 120, 16, 74},
        {"968 / 16 = 60.5 rounds up", {600, 600, 4800, 6050, Portrait}, 96, 16, 60},
        {"a row height of 0 counts as 10", {600, 600, 4800, 6000, Portrait}, 96, 0, 95},
        {"a large font: never fewer than 5", {600, 600, 600, 600, Portrait}, 96, 200, 5},
        {"a tiny page: never fewer than 5", {600, 600, 600, 60, Portrait}, 96, 16, 5},
        {"a font higher than the page", {600, 600, 4800, 6000, Portrait}, 96, 100000, 5},
        {"no resolution: the default A4 page", {0, 0, 4800, 6000, Portrait}, 96, 16, 69},
        {"no page: the default A4 page", {600, 600, 4800, 0, Portrait}, 96, 16, 69},
        {"no screen resolution counts as 96", {600, 600, 4800, 6000, Portrait}, 0, 16, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto s = std::make_unique<DisassemblyState>();
        // Both screen resolutions take the case's value, 0 included, so neither keeps a default
        // that would hide the fallback to 96.
        s->View.ScreenDotsPerInch = s->View.ScreenDotsPerInchX = c.ScreenDpi;
        test::ScriptedHost host;
        host.Printed.Page = c.Page;
        host.Printed.RowHeight = c.Row;
        EXPECT_EQ(MeasureLinesPerPage(*s, host), c.Lines);
    }
}

TEST(MeasureLinesPerPage, MeasuresTheViewFontAndWithoutAPrinterUsesTheDefaultPage) {
    auto s = std::make_unique<DisassemblyState>();
    s->Settings.ViewLogFont.FaceName = "Liberation Mono";
    s->Settings.ViewLogFont.Height = -20;
    test::ScriptedHost host;
    MeasureLinesPerPage(*s, host);
    ASSERT_EQ(host.Printed.Fonts.size(), 1u);
    EXPECT_EQ(host.Printed.Fonts[0].FaceName, "Liberation Mono");
    EXPECT_EQ(host.Printed.Fonts[0].Height, -20);

    host.HasPrinter = false;
    s->View.LineHeight = 16;
    s->Listing.LineCount = 1000;
    MeasurePages(*s, host);
    EXPECT_EQ(s->View.LinesPerPage, 69u);                                 // 1123 pixels of A4 over 16
    EXPECT_EQ(PagesFor(s->Listing.LineCount, s->View.LinesPerPage), 16u); // 1000 lines, 65 a page
}

TEST(LogicalPage, ALandscapePageIsTurnedOnlyWhenThePlatformFlagAsks) {
    const PageGeometry landscape{600, 600, 6600, 5100, Landscape}; // 11 x 8.5 inches
    const PageGeometry portrait{600, 600, 5100, 6600, Portrait};
    struct Case {
        PageGeometry Page;
        bool Swap;
        double Width, Height;
    };
    // 6600 dots at 600 dpi become 1056 pixels and 5100 become 816. The last row guards against a
    // swap made on the flag alone, without looking at the orientation.
    const Case cases[] = {
        {landscape, false, 1056, 816},
        {landscape, true, 816, 1056},
        {portrait, false, 816, 1056},
        {portrait, true, 816, 1056},
    };
    for (const Case& c : cases) {
        const LogicalPage page = LogicalPageFor(c.Page, 96, 96, c.Swap);
        EXPECT_EQ(page.Width, c.Width) << c.Swap;
        EXPECT_EQ(page.Height, c.Height) << c.Swap;
    }
    // Each side through its own resolution, rounded.
    const LogicalPage wide = LogicalPageFor({300, 600, 1000, 1000, Portrait}, 96, 96, false);
    // 1000 / 300 * 96 is 320 and 1000 / 600 * 96 is 160; one resolution used for both sides would
    // give a square.
    EXPECT_EQ(wide.Width, 320);
    EXPECT_EQ(wide.Height, 160);
}

TEST(LogicalPage, APageTooShortForThePageDivisionGrowsSoTheDrawingShrinksToFit) {
    const LogicalPage page{816, 528};
    const LogicalPage same = FittedPage(page, 33, 16); // 528 rows' worth exactly
    EXPECT_EQ(same.Width, 816);
    EXPECT_EQ(same.Height, 528);
    const LogicalPage fitted = FittedPage(page, 66, 16);
    EXPECT_EQ(fitted.Height, 1056);
    EXPECT_EQ(fitted.Width, 1632);                  // in the page's proportions
    EXPECT_EQ(FittedPage(page, 66, 0).Height, 660); // rows of 10
}

} // namespace
} // namespace zorbix
