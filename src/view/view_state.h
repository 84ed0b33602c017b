#pragma once
// The listing view's state: where it stands in the listing and how the listing is cut into
// screens and pages; and the fields of navigation and search that a load resets.
#include <cstdint>
#include <string>

namespace zorbix {

struct ViewState {
    std::uint32_t TopLine = 0;             // first listing line shown
    std::uint32_t LinesPerScreen = 1;      // whole rows that fit in the view, at least 1
    std::uint32_t LineHeight = 14;         // pixels from one row to the next
    std::uint32_t ScrollScale = 1;         // listing lines per vertical scroll unit
    std::uint32_t LinesPerPage = 60;       // rows of a printed page, at least 5
    std::uint32_t ScreenDotsPerInch = 96;  // the screen's vertical resolution
    std::uint32_t ScreenDotsPerInchX = 96; // and its horizontal one
    bool ListingShown = false;             // a listing is attached and drawn
    // The characters of line TopLine, read again by whatever moves TopLine (never by a paint).
    std::string TopLineText;

    std::uint32_t SearchLine = 0;
    bool SearchDone = false;
    bool HexParseError = false;
    std::uint32_t ReturnDepth = 0;
    bool JumpHistoryValid = false;
};

} // namespace zorbix
