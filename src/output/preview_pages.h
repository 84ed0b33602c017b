#pragma once
// The print preview's pages: which pages its one or two page windows show, the enable rules and
// text of its toolbar, and where the page windows lie in its client area.
#include <cstdint>
#include <string>

#include "base/page_device.h"

namespace zorbix {

struct PreviewPages {
    std::uint32_t From = 1, To = 1; // the pages shown; equal with one page window
    std::uint32_t MaxPage = 1;      // the last page; the first is 1
    bool TwoPages = false;          // a second page window is up (it stays empty for a
                                    // one-page listing)
};

// One page window on firstPage, within 1 to pageCount.
PreviewPages OpenPreview(std::uint32_t firstPage, std::uint32_t pageCount);

inline bool PreviousEnabled(const PreviewPages& p) { return p.From != 1; }
inline bool NextEnabled(const PreviewPages& p) { return p.To != p.MaxPage; }
// Two pages side by side only for a page that is not wider than it is high.
bool TwoPagesEnabled(const PageGeometry& page);
// The second page window shows a page.
inline bool SecondPageShown(const PreviewPages& p) { return p.TwoPages && p.To != p.From; }

void PreviousPage(PreviewPages& p);
void NextPage(PreviewPages& p);
void ShowOnePage(PreviewPages& p);
// Adds the second page window: the next page, or on the last page the last two.
void ShowTwoPages(PreviewPages& p);
// After the page division changed (a print from the preview): the same pages where they still
// exist, one page window when two no longer fit the paper.
void RebuildPreview(PreviewPages& p, std::uint32_t pageCount, bool twoPagesAllowed);

// "Page %d", or "Page %d - %d" while two pages are shown.
std::string PreviewFieldText(const PreviewPages& p);

struct PreviewRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
struct PreviewLayout {
    PreviewRect First, Second; // Second lies 30 units right of First, same size and top
    // What the page windows take with their margins: the client area, or more when they are
    // larger than it and the view scrolls.
    int Width = 0, Height = 0;
};

// How large the page windows are: the whole page in the area, the pages as wide as the area (the
// view scrolls down them), or the paper at a factor of its own size on the screen (1: 100 %).
enum class PreviewFit : std::uint8_t { Page, Width, Factor };
struct PreviewZoom {
    PreviewFit Fit = PreviewFit::Page;
    double Factor = 1.0; // for PreviewFit::Factor
};
inline constexpr double MinZoomFactor = 0.1, MaxZoomFactor = 8.0;
// The zoom after the wheel turned notches with Ctrl held (positive: larger), from the factor the
// pages are shown at now: a quarter larger or smaller a notch, within the factors allowed.
PreviewZoom WheelZoom(double shownFactor, int notches);

// The page windows in a client area, each the whole sheet in its proportions: as large as fits in
// 95 % of the area whether the paper is portrait or landscape, centred together; or as the zoom
// says, on a screen of that resolution.
PreviewLayout LayoutPreview(int clientWidth, int clientHeight, const PageGeometry& page, bool twoPages,
                            const PreviewZoom& zoom = {}, std::uint32_t screenDpiX = 96, std::uint32_t screenDpiY = 96);
// Where a page window's printable area lies: the sheet less the printer's margins, as printed.
PreviewRect PrintableArea(const PreviewRect& sheet, const PageGeometry& page);
// The factor of its own size a sheet of that page is shown at in a window that wide.
double ShownFactor(const PreviewRect& sheet, const PageGeometry& page, std::uint32_t screenDpiX);

} // namespace zorbix
