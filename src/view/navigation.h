#pragma once
// Moving the view to a place in the listing: a line found by a search or lookup, a page, a code
// address. Every TopLine set here lies within 0 ... MaxTopLine, and TopLineText follows it at
// once, so the enablers never parse a line the view has left.
#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/image_tables.h"
#include "base/host.h"
#include "listing/code_address.h"
#include "listing/listing_store.h"
#include "listing/walk_state.h"
#include "view/navigation_state.h"
#include "view/view_state.h"

namespace zorbix {

// The records navigation reads and moves.
struct NavigationRecords {
    ViewState& View;
    NavigationState& Navigation;
    ListingStore& Listing;
    const ImageTables& Image;
    WalkState& Walk;
};

// Where Goto Code Location starts in a listing just walked: the code start (a COM file's at 0100).
CodeAddress CodeStartLocation(const ImageTables& image, const WalkState& walk);

// Reads line TopLine into TopLineText.
void RefreshTopLineText(ViewState& v, ListingStore& st);
// TopLine = line, kept within the listing, and its text.
void MoveTopLine(ViewState& v, ListingStore& st, std::uint32_t line);

// The top line that shows line found - 1 (a lookup's result): that line itself, or near the
// end, a screen with it on its last but one row; always within 0 ... MaxTopLine.
std::uint32_t TopLineShowing(std::uint32_t lineCount, std::uint32_t linesPerScreen, std::uint32_t found);
// Shows the line of a lookup's result found (line + 1, not 0) and notes it as the last place found.
void BringLineToTop(NavigationRecords r, std::uint32_t found);

// The first line of the page typed in a listing of lineCount lines: 0 or no number is page 1, a
// number past the last page the last page.
std::uint32_t PageTopLine(std::string_view pageText, const ViewState& v, std::uint32_t lineCount);

// The code length of 16-bit segment s; none for a number outside the segments or a data segment.
std::optional<std::uint32_t> CodeSegmentLength(const ImageTables& image, const WalkState& walk, std::uint32_t s);
// Where the walk towards a 16-bit address starts: its place in the segment's lines by the offset's
// share of the segment, within the segment's lines and the listing. None when the segment has no
// code to interpolate over.
std::optional<std::uint32_t> SegmentLineEstimate(const ImageTables& image, const WalkState& walk,
                                                 std::uint32_t lineCount, std::uint32_t s, std::uint32_t offset);

// Which line of an address a goto takes: its own line only (a jump or call), or, for Goto Code
// Location, the nearest one when it has none.
enum class AddressMatch : std::uint8_t { Exact, Nearest };

// Finds the line of a code address of the listing's kind, marks it and brings it to the top.
// Nearest, a missing address takes the greatest one below it (flat listings) or the nearest one
// (16-bit), which becomes the dialog's next value. False, after "Call/Jump Unsuccessful", when no
// line is found.
bool GotoCodeAddress(NavigationRecords r, Host& host, CodeAddress address, AddressMatch match);

} // namespace zorbix
