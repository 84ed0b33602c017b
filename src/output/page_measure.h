#pragma once
// How many rows a printed page holds: the printer's page in screen pixels over the row height of
// the view font. This one measure fixes the page division of the whole program (the view's
// separators, Goto Page, printing and the preview).
#include <cstdint>

#include "base/host.h"
#include "base/page_device.h"

namespace zorbix {

struct DisassemblyState;

// A page in logical units (screen pixels).
struct LogicalPage {
    double Width = 0, Height = 0;
};

// Here a landscape page is reported already turned, so its sides are never exchanged again.
inline constexpr bool SwapLandscapePageSize = false;

// The page in screen pixels: each side times the screen's resolution over the printer's, rounded;
// a landscape page's sides exchanged first when swapLandscape is set. A page or resolution of 0
// gives the default paper (A4) at the screen's resolution.
LogicalPage LogicalPageFor(const PageGeometry& page, std::uint32_t screenDpiX, std::uint32_t screenDpiY,
                           bool swapLandscape);

// The rows of a page pageHeight units high with rows rowHeight units apart (10 when 0): the
// quotient rounded, less one; never fewer than 5.
std::uint32_t LinesPerPageFor(double pageHeight, std::uint32_t rowHeight);

// A row height as a device reports it; 10 when it cannot tell.
inline std::uint32_t UsableRowHeight(std::uint32_t measured) { return measured ? measured : 10; }

// The logical page to give a device so that linesPerPage rows fit on it: the page itself, or,
// when another paper made it too short for the page division, a larger one in its proportions,
// which shrinks the drawing to fit.
LogicalPage FittedPage(LogicalPage page, std::uint32_t linesPerPage, std::uint32_t rowHeight);

// LinesPerPage for the current printer and the view font; without a printer, the default paper
// and the view's own row height.
std::uint32_t MeasureLinesPerPage(const DisassemblyState& s, Host& ui);
// Measures LinesPerPage again.
void MeasurePages(DisassemblyState& s, Host& ui);

} // namespace zorbix
