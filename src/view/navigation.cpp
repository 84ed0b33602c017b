/*
 * Moves the view through the listing by line, page or code address. GotoCodeAddress chooses a
 * lookup by the address's kind, marks the line it finds and passes it to BringLineToTop, which
 * sets the top line and its text and records the place. Found lines travel as line + 1, so 0 can
 * mean that nothing was found.
 */
#include "view/navigation.h"

#include <algorithm>
#include <string>

#include "analysis/detect.h"
#include "base/hex_text.h"
#include "listing/code_address.h"
#include "listing/listing_reader.h"
#include "view/pages.h"
#include "view/scrolling.h"

namespace zorbix {

namespace {

constexpr std::uint32_t DataSegmentFlag = 1;

// A nearest match stores the address it landed on, not the one asked for, in GotoLocation; an
// exact match leaves that field alone.
std::optional<AddressHit> Lookup32(NavigationRecords r, const CodeAddress& address, AddressMatch match) {
    if (match == AddressMatch::Exact) return FindAddressLine32(r.Listing, address);
    const std::optional<AddressHit> hit = FindAddressLineAtOrBelow32(r.Listing, address);
    if (hit) r.Navigation.GotoLocation = hit->Address;
    return hit;
}

std::optional<AddressHit> Lookup16(NavigationRecords r, const CodeAddress& address, AddressMatch match) {
    // The search needs a starting line, so a segment without an estimate (out of range, data or
    // zero length) fails here without a search.
    const std::optional<std::uint32_t> start = SegmentLineEstimate(
        r.Image, r.Walk, r.Listing.LineCount, address.Segment, static_cast<std::uint32_t>(address.Offset));
    if (!start) return std::nullopt;
    const std::optional<AddressHit> hit = FindAddressLine16(r.Listing, address, *start, match == AddressMatch::Nearest);
    if (hit && match == AddressMatch::Nearest) r.Navigation.GotoLocation = hit->Address;
    return hit;
}

} // namespace

// Find and Lists are moved out before the whole state is overwritten and then moved back, so they
// survive a load. A field added to NavigationState is reset unless it gets the same treatment.
void ResetNavigationForLoad(NavigationState& n) {
    FindState find = std::move(n.Find);
    ReferenceLists lists = std::move(n.Lists);
    n = NavigationState{};
    n.Find = std::move(find);
    n.Find.SearchDone = false;
    n.Lists = std::move(lists);
}

CodeAddress CodeStartLocation(const ImageTables& image, const WalkState& walk) {
    if (KindOfListing(image) != ListingKind::Seg16) return FlatCodeAddress(image, walk.CodeStartAddress);
    return SegmentAddress(1, image.IsComFile ? ComLoadAddress : 0);
}

void RefreshTopLineText(ViewState& v, ListingStore& st) {
    LineBuffer buffer;
    v.TopLineText.assign(ReadLine(st, v.TopLine, buffer));
}

void MoveTopLine(ViewState& v, ListingStore& st, std::uint32_t line) {
    v.TopLine = std::min(line, MaxTopLine(st.LineCount, v.LinesPerScreen));
    RefreshTopLineText(v, st);
}

std::uint32_t TopLineShowing(std::uint32_t lineCount, std::uint32_t linesPerScreen, std::uint32_t found) {
    // Signed 64-bit arithmetic lets lineCount - screen go below zero when the listing is shorter
    // than a screen.
    const std::int64_t line = std::int64_t{found} - 1;
    const std::int64_t screen = std::max<std::uint32_t>(1, linesPerScreen);
    const std::int64_t top = line > std::int64_t{lineCount} - screen ? line - screen + 2 : line;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(top, 0, MaxTopLine(lineCount, linesPerScreen)));
}

void BringLineToTop(NavigationRecords r, std::uint32_t found) {
    if (found == 0) return;
    r.Navigation.SearchLine = found;
    MoveTopLine(r.View, r.Listing, TopLineShowing(r.Listing.LineCount, r.View.LinesPerScreen, found));
    r.Navigation.FoundLine = found - 1;
    // Read after MoveTopLine, so this is the clamped top line, which can differ from FoundLine
    // near the end.
    r.Navigation.FoundTopLine = r.View.TopLine;
}

std::uint32_t PageTopLine(std::string_view pageText, const ViewState& v, std::uint32_t lineCount) {
    const std::uint32_t page =
        std::min(std::max<std::uint32_t>(1, DecimalTextToNumber(pageText)), PagesFor(lineCount, v.LinesPerPage));
    // The product is formed in 64 bits and capped afterwards, so a large page number cannot wrap
    // to a small line.
    const std::uint64_t top = std::uint64_t{ListingLinesPerPage(v.LinesPerPage)} * (page - 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(top, UINT32_MAX));
}

std::optional<std::uint32_t> CodeSegmentLength(const ImageTables& image, const WalkState& walk, std::uint32_t s) {
    // Segments count from 1: ObjectTable is indexed by s - 1 but SegmentLength by s itself, and s
    // == 0 must be refused before the subtraction.
    if (s == 0 || s > image.ObjectCount || s > MaxObjects) return std::nullopt;
    if (image.ObjectTable[s - 1].Flags & DataSegmentFlag) return std::nullopt;
    return walk.SegmentLength[s];
}

std::optional<std::uint32_t> SegmentLineEstimate(const ImageTables& image, const WalkState& walk,
                                                 std::uint32_t lineCount, std::uint32_t s, std::uint32_t offset) {
    const std::optional<std::uint32_t> length = CodeSegmentLength(image, walk, s);
    if (!length || *length == 0 || lineCount == 0) return std::nullopt;
    const double first = walk.SegmentFirstLine[s];
    // Raising last to at least first keeps the bounds in order, as std::clamp requires.
    const double last = std::max<double>(first, walk.SegmentLastLine[s]);
    const double share = static_cast<double>(offset) / (static_cast<double>(*length) + image.CodeRva);
    const double line = std::clamp(first + share * (last - first), first, last);
    return std::min(static_cast<std::uint32_t>(line), lineCount - 1);
}

bool GotoCodeAddress(NavigationRecords r, Host& host, CodeAddress address, AddressMatch match) {
    host.WaitCursor(true);
    host.StatusText(match == AddressMatch::Nearest ? "Goto Code Offset in Progress -- Please Wait."
                                                   : "Call/Jump in Progress -- Please Wait.");
    const std::optional<AddressHit> hit =
        address.Kind == ListingKind::Seg16 ? Lookup16(r, address, match) : Lookup32(r, address, match);
    // On failure the top line stays where it was; both ways out turn the wait cursor off and
    // repaint.
    if (!hit) {
        host.Beep();
        ShowMessage(host, "Orlenix Message", "Call/Jump Unsuccessful");
        host.WaitCursor(false);
        host.Repaint();
        return false;
    }
    MarkAddressLine(r.Listing, *hit);
    BringLineToTop(r, hit->Line + 1);
    host.WaitCursor(false);
    host.Repaint();
    return true;
}

} // namespace zorbix
