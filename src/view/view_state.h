#pragma once
// The listing view's state: where it stands in the listing, and how the screen and the printed
// page cut the listing into rows.
#include <cstdint>
#include <string>

namespace zorbix {

// Lines selected for copying, by the mouse or Shift with the view's keys: from Anchor, where the
// selection began, to Active, the end that moves, either way round.
struct LineSelection {
    bool Any = false;
    std::uint32_t Anchor = 0;
    std::uint32_t Active = 0;
};

struct ViewState {
    // Where the view stands: cleared for each load.
    std::uint32_t TopLine = 0; // first listing line shown
    bool ListingShown = false; // a listing is attached and drawn
    // The characters of line TopLine, read again by whatever moves TopLine (never by a paint).
    std::string TopLineText;
    std::uint32_t ScrollScale = 1; // listing lines per vertical scroll unit, set by the attach
    std::uint32_t Sideways = 0;    // pixels the horizontal bar moves the rows to the left
    LineSelection Selection;
    // A command's closing status stays in the status bar until the next command or a move of the
    // view from where it stood then.
    bool StatusHeld = false;
    std::uint32_t StatusHeldTop = 0, StatusHeldSideways = 0;

    // The screen and the page, measured by the window and the printer: kept from load to load.
    std::uint32_t LinesPerScreen = 1;      // whole rows that fit in the view, at least 1
    std::uint32_t LineHeight = 14;         // pixels from one row to the next
    std::uint32_t LinesPerPage = 60;       // rows of a printed page, at least 5
    std::uint32_t ScreenDotsPerInch = 96;  // the screen's vertical resolution
    std::uint32_t ScreenDotsPerInchX = 96; // and its horizontal one
};

} // namespace zorbix
