/*
 * Keeps the preview's page range consistent and turns a client area, a page geometry and a zoom
 * into pixel rectangles. The range functions change a PreviewPages in place and rely on 1 <= From
 * <= To <= MaxPage, which OpenPreview sets up and RebuildPreview restores for a new page count.
 * The layout side holds no state: a sheet rectangle from LayoutPreview goes into PrintableArea and
 * ShownFactor, and WheelZoom turns a shown factor into the zoom for the next layout.
 */
#include "output/preview_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/page_measure.h"

namespace zorbix {

namespace {

constexpr int PageGap = 30;
constexpr double Fill = 0.95;
constexpr int ScrolledMargin = 12; // around pages larger than the area
constexpr double ZoomStep = 1.25;
constexpr std::uint32_t SidesDpi = 96;

// The sheet: the paper where the device names it, else its printable area.
PageGeometry Sheet(const PageGeometry& page) {
    PageGeometry sheet = page;
    if (page.PaperWidth != 0 && page.PaperHeight != 0) {
        sheet.Width = page.PaperWidth;
        sheet.Height = page.PaperHeight;
    }
    return sheet;
}

// The sheet's sides in screen pixels of a 96-dpi screen.
LogicalPage PaperSides(const PageGeometry& page) {
    return LogicalPageFor(Sheet(page), SidesDpi, SidesDpi, SwapLandscapePageSize);
}

// The second page window after it was added, or after the pages moved: the page after From, or
// on the last page the last two (the window stays empty when there is only one page).
void PairPages(PreviewPages& p) {
    // With ten pages, 4 becomes 4-5 and 10 becomes 9-10; a single page stays 1-1, and that
    // equality is what SecondPageShown tests.
    if (p.From < p.MaxPage) {
        p.To = p.From + 1;
    } else if (p.From >= 2) {
        p.To = p.From;
        p.From -= 1;
    } else {
        p.To = p.From;
    }
}

} // namespace

PreviewPages OpenPreview(std::uint32_t firstPage, std::uint32_t pageCount) {
    PreviewPages p;
    p.MaxPage = std::max<std::uint32_t>(1, pageCount);
    p.From = p.To = std::clamp<std::uint32_t>(firstPage, 1, p.MaxPage);
    return p;
}

bool TwoPagesEnabled(const PageGeometry& page) {
    const LogicalPage sides = PaperSides(page);
    return sides.Width <= sides.Height;
}

void PreviousPage(PreviewPages& p) {
    if (p.From <= 1) return;
    --p.From;
    --p.To;
}

void NextPage(PreviewPages& p) {
    // To is tested and not From, so a pair stops at the end: 9-10 of ten stays put. Otherwise both
    // move together and keep their distance.
    if (p.To >= p.MaxPage) return;
    ++p.From;
    ++p.To;
}

void ShowOnePage(PreviewPages& p) {
    p.TwoPages = false;
    p.To = p.From;
}

void ShowTwoPages(PreviewPages& p) {
    if (p.TwoPages) return;
    p.TwoPages = true;
    PairPages(p);
}

void RebuildPreview(PreviewPages& p, std::uint32_t pageCount, bool twoPagesAllowed) {
    p.MaxPage = std::max<std::uint32_t>(1, pageCount);
    p.From = std::clamp<std::uint32_t>(p.From, 1, p.MaxPage);
    // Pairing starts again from the clamped From: 9-10 of ten pages, cut to seven, becomes 7 and
    // then 6-7.
    p.To = p.From;
    if (p.TwoPages && twoPagesAllowed)
        PairPages(p);
    else
        p.TwoPages = false;
}

std::string PreviewFieldText(const PreviewPages& p) {
    char text[48];
    if (p.From == p.To)
        std::snprintf(text, sizeof text, "Page %d", static_cast<int>(p.From));
    else
        std::snprintf(text, sizeof text, "Page %d - %d", static_cast<int>(p.From), static_cast<int>(p.To));
    return text;
}

PreviewZoom WheelZoom(double shownFactor, int notches) {
    const double factor = std::clamp(shownFactor * std::pow(ZoomStep, notches), MinZoomFactor, MaxZoomFactor);
    return {PreviewFit::Factor, factor};
}

PreviewLayout LayoutPreview(int clientWidth, int clientHeight, const PageGeometry& page, bool twoPages,
                            const PreviewZoom& zoom, std::uint32_t screenDpiX, std::uint32_t screenDpiY) {
    const LogicalPage sides = PaperSides(page);
    const int windows = twoPages ? 2 : 1;
    // The gap comes off before the split: a client 1000 wide leaves 950 - 30 = 920, so 460 a page.
    // A very narrow client makes this negative, which the fitting cases below raise to a scale of
    // 0.
    const double roomWidth = (Fill * clientWidth - PageGap * (windows - 1)) / windows;
    const double roomHeight = Fill * clientHeight;
    double scaleX = 0, scaleY = 0;
    switch (zoom.Fit) {
    case PreviewFit::Page:
        // The smaller of the two scales: the page fits both ways.
        scaleX = scaleY = std::max(0.0, std::min(roomWidth / sides.Width, roomHeight / sides.Height));
        break;
    case PreviewFit::Width:
        scaleX = scaleY = std::max(0.0, roomWidth / sides.Width);
        break;
    case PreviewFit::Factor: {
        const double factor = std::clamp(zoom.Factor, MinZoomFactor, MaxZoomFactor);
        // A factor of 1 on a 144-dpi screen scales the 96-dpi sides by 1.5; a resolution of 0
        // counts as 1.
        scaleX = factor * std::max<std::uint32_t>(1, screenDpiX) / SidesDpi;
        scaleY = factor * std::max<std::uint32_t>(1, screenDpiY) / SidesDpi;
        break;
    }
    }
    PreviewRect r;
    r.Width = std::max(1, static_cast<int>(sides.Width * scaleX));
    r.Height = std::max(1, static_cast<int>(sides.Height * scaleY));
    const int total = windows * r.Width + PageGap * (windows - 1);
    PreviewLayout layout;
    // Pages 900 wide in a client of 800 take 924, which puts X at 12; pages that fit are centred
    // in the client.
    layout.Width = total > clientWidth ? total + 2 * ScrolledMargin : clientWidth;
    layout.Height = r.Height > clientHeight ? r.Height + 2 * ScrolledMargin : clientHeight;
    r.X = (layout.Width - total) / 2;
    r.Y = (layout.Height - r.Height) / 2;
    layout.First = layout.Second = r;
    layout.Second.X = r.X + r.Width + PageGap;
    return layout;
}

PreviewRect PrintableArea(const PreviewRect& sheet, const PageGeometry& page) {
    if (page.PaperWidth == 0 || page.PaperHeight == 0) return sheet;
    // Pixels per device unit: a paper 5000 units wide shown 500 pixels wide gives 0.1, so a left
    // margin of 150 units becomes 15 pixels.
    const double x = double(sheet.Width) / page.PaperWidth, y = double(sheet.Height) / page.PaperHeight;
    return {sheet.X + static_cast<int>(std::lround(page.PrintableLeft * x)),
            sheet.Y + static_cast<int>(std::lround(page.PrintableTop * y)),
            static_cast<int>(std::lround(page.Width * x)), static_cast<int>(std::lround(page.Height * y))};
}

double ShownFactor(const PreviewRect& sheet, const PageGeometry& page, std::uint32_t screenDpiX) {
    // Undoes the Factor case of LayoutPreview from the width alone; as that width was cut to whole
    // pixels, the result can differ slightly from the factor asked for.
    const double full = PaperSides(page).Width * std::max<std::uint32_t>(1, screenDpiX) / SidesDpi;
    return full > 0 ? sheet.Width / full : 1.0;
}

} // namespace zorbix
