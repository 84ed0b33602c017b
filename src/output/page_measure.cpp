#include "output/page_measure.h"

#include <algorithm>
#include <cmath>

#include "app/state.h"

namespace zorbix {

namespace {

constexpr double MillimetresPerInch = 25.4;
constexpr double DefaultPaperWidthMm = 210, DefaultPaperHeightMm = 297;
constexpr std::uint32_t MinLinesPerPage = 5;

std::uint32_t ScreenDpi(std::uint32_t dpi) { return dpi ? dpi : 96; }

} // namespace

LogicalPage LogicalPageFor(const PageGeometry& page, std::uint32_t screenDpiX, std::uint32_t screenDpiY,
                           bool swapLandscape) {
    const double sx = ScreenDpi(screenDpiX), sy = ScreenDpi(screenDpiY);
    // A zero in the geometry would make the scaling useless or divide by 0, so an A4 sheet is
    // used: 794 by 1123 at 96 dpi.
    if (page.Width == 0 || page.Height == 0 || page.DotsPerInchX == 0 || page.DotsPerInchY == 0)
        return {std::round(DefaultPaperWidthMm / MillimetresPerInch * sx),
                std::round(DefaultPaperHeightMm / MillimetresPerInch * sy)};
    double width = page.Width, height = page.Height;
    if (swapLandscape && page.Orientation == PageOrientation::Landscape) std::swap(width, height);
    return {std::round(width * sx / page.DotsPerInchX), std::round(height * sy / page.DotsPerInchY)};
}

std::uint32_t LinesPerPageFor(double pageHeight, std::uint32_t rowHeight) {
    // In floating point: no quotient can wrap below 0 or divide by 0.
    const double rows = std::round(pageHeight / UsableRowHeight(rowHeight)) - 1;
    // A height of 1123 with usable rows of 16 gives 70 - 1 = 69 lines. The cap at 1e9 keeps the
    // cast in range.
    return rows > MinLinesPerPage ? static_cast<std::uint32_t>(std::min(rows, 1e9)) : MinLinesPerPage;
}

LogicalPage FittedPage(LogicalPage page, std::uint32_t linesPerPage, std::uint32_t rowHeight) {
    const double needed = double(linesPerPage) * UsableRowHeight(rowHeight);
    if (page.Height <= 0 || needed <= page.Height) return page;
    // Both sides grow by one factor to keep the proportions: 800 by 1000 with 1250 needed becomes
    // 1000 by 1250.
    const double grow = needed / page.Height;
    return {page.Width * grow, needed};
}

std::uint32_t MeasureLinesPerPage(const DisassemblyState& s, Host& ui) {
    const ViewState& v = s.View;
    const std::unique_ptr<PrintJob> printer = ui.Printer();
    const PageGeometry page = printer ? printer->Geometry() : PageGeometry{};
    const std::uint32_t row = printer ? printer->SelectFont(s.Settings.ViewLogFont) : v.LineHeight;
    const LogicalPage logical = LogicalPageFor(page, v.ScreenDotsPerInchX, v.ScreenDotsPerInch, SwapLandscapePageSize);
    return LinesPerPageFor(logical.Height, row);
}

void MeasurePages(DisassemblyState& s, Host& ui) { s.View.LinesPerPage = MeasureLinesPerPage(s, ui); }

} // namespace zorbix
