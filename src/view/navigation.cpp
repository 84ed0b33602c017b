#include "view/navigation.h"

#include <algorithm>
#include <string>

#include "analysis/detect.h"
#include "base/hex_text.h"
#include "listing/listing_kind.h"
#include "listing/listing_reader.h"
#include "view/pages.h"
#include "view/scrolling.h"

namespace zorbix {

namespace {

constexpr std::uint32_t DataSegmentFlag = 1;

std::uint32_t Lookup32(NavigationRecords r, std::string_view text, AddressMatch match) {
    if (match == AddressMatch::Exact) return FindAddressLine32(r.Listing, text);
    const std::uint32_t found = FindAddressLineAtOrBelow32(r.Listing, text);
    if (found != 0) {
        LineBuffer buffer;
        const std::uint32_t width = AddressFieldWidth(r.Listing.Kind);
        const std::string_view field = ReadLinePrefix(r.Listing, found - 1, width, buffer);
        if (field.size() == width) r.Navigation.GotoLocation.Address = FlatFieldAddress(r.Image, field);
    }
    return found;
}

std::uint32_t Lookup16(NavigationRecords r, std::string_view text, AddressMatch match) {
    if (text.size() < 10) return 0;
    bool error = false;
    const std::uint32_t segment = DecimalValue(text.substr(1, 4));
    const std::uint32_t offset = HexTextToNumber(text.substr(6, 4), error);
    const std::optional<std::uint32_t> start =
        SegmentLineEstimate(r.Image, r.Walk, r.Listing.LineCount, segment, offset);
    if (!start) return 0;
    const AddressFound found = FindAddressLine16(r.Listing, text.substr(0, 10), *start, match == AddressMatch::Nearest);
    if (found.Segment != 0) { // the nearest line's address becomes the dialog's next value
        r.Navigation.GotoLocation.Segment = found.Segment;
        r.Navigation.GotoLocation.Offset = found.Offset;
    }
    return found.Line;
}

} // namespace

void ResetNavigationForLoad(NavigationState& n) {
    FindState find = std::move(n.Find);
    ReferenceLists lists = std::move(n.Lists);
    n = NavigationState{};
    n.Find = std::move(find);
    n.Find.SearchDone = false;
    n.Lists = std::move(lists);
}

CodeLocation CodeStartLocation(const ImageTables& image, const WalkState& walk) {
    if (!Is16BitListing(image)) return {.Address = walk.CodeStartAddress};
    return {.Segment = 1, .Offset = image.IsComFile ? ComLoadAddress : 0};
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
    r.Navigation.FoundTopLine = r.View.TopLine;
}

std::uint32_t DecimalValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), UINT32_MAX);
    return static_cast<std::uint32_t>(value);
}

std::uint32_t PageTopLine(std::string_view pageText, const ViewState& v, std::uint32_t lineCount) {
    const std::uint32_t page =
        std::min(std::max<std::uint32_t>(1, DecimalValue(pageText)), PagesFor(lineCount, v.LinesPerPage));
    const std::uint64_t top = std::uint64_t{ListingLinesPerPage(v.LinesPerPage)} * (page - 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(top, UINT32_MAX));
}

std::optional<std::uint32_t> CodeSegmentLength(const ImageTables& image, const WalkState& walk, std::uint32_t s) {
    if (s == 0 || s > image.ObjectCount || s > MaxObjects) return std::nullopt;
    if (image.ObjectTable[s - 1].Flags & DataSegmentFlag) return std::nullopt;
    return walk.SegmentLength[s];
}

std::optional<std::uint32_t> SegmentLineEstimate(const ImageTables& image, const WalkState& walk,
                                                 std::uint32_t lineCount, std::uint32_t s, std::uint32_t offset) {
    const std::optional<std::uint32_t> length = CodeSegmentLength(image, walk, s);
    if (!length || *length == 0 || lineCount == 0) return std::nullopt;
    const double first = walk.SegmentFirstLine[s];
    const double last = std::max<double>(first, walk.SegmentLastLine[s]);
    const double share = static_cast<double>(offset) / (static_cast<double>(*length) + image.CodeRva);
    const double line = std::clamp(first + share * (last - first), first, last);
    return std::min(static_cast<std::uint32_t>(line), lineCount - 1);
}

bool GotoCodeAddress(NavigationRecords r, Host& host, std::string_view text, AddressMatch match) {
    host.WaitCursor(true);
    host.StatusText(match == AddressMatch::Nearest ? "Goto Code Offset in Progress -- Please Wait."
                                                   : "Call/Jump in Progress -- Please Wait.");
    const std::uint32_t found = Is16BitListing(r.Image) ? Lookup16(r, text, match) : Lookup32(r, text, match);
    if (found == 0) {
        host.Beep();
        ShowMessage(host, "Orlenix Message", "Call/Jump Unsuccessful");
        host.WaitCursor(false);
        host.Repaint();
        return false;
    }
    BringLineToTop(r, found);
    host.WaitCursor(false);
    host.Repaint();
    return true;
}

} // namespace zorbix
