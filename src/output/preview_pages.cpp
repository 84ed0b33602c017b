#include "output/preview_pages.h"

#include <algorithm>
#include <cstdio>

#include "output/page_measure.h"

namespace zorbix {

namespace {

constexpr int PageGap = 30;
constexpr double Fill = 0.95;

// The paper's sides in any one unit: its logical page at a square resolution.
LogicalPage PaperSides(const PageGeometry& page) { return LogicalPageFor(page, 96, 96, SwapLandscapePageSize); }

// The second page window after it was added, or after the pages moved: the page after From, or
// on the last page the last two (the window stays empty when there is only one page).
void PairPages(PreviewPages& p) {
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

PreviewLayout LayoutPreview(int clientWidth, int clientHeight, const PageGeometry& page, bool twoPages) {
    const LogicalPage sides = PaperSides(page);
    const int windows = twoPages ? 2 : 1;
    const double roomWidth = (Fill * clientWidth - PageGap * (windows - 1)) / windows;
    const double roomHeight = Fill * clientHeight;
    // The smaller of the two scales: the page fits both ways.
    const double scale = std::max(0.0, std::min(roomWidth / sides.Width, roomHeight / sides.Height));
    PreviewRect r;
    r.Width = std::max(1, static_cast<int>(sides.Width * scale));
    r.Height = std::max(1, static_cast<int>(sides.Height * scale));
    const int total = windows * r.Width + PageGap * (windows - 1);
    r.X = (clientWidth - total) / 2;
    r.Y = (clientHeight - r.Height) / 2;
    PreviewLayout layout{r, r};
    layout.Second.X = r.X + r.Width + PageGap;
    return layout;
}

} // namespace zorbix
