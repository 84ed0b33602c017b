/*
 * Turns the address at the start of a listing line into a place in the input file, and builds the
 * view's status text from it. The line is parsed first; a flat address then goes through the code
 * object's offsets, a segmented one through its segment's place. Each step that finds no address
 * or segment yields none, and the status text then lacks its address part.
 */
#include "view/code_offsets.h"

#include <algorithm>

#include "analysis/detect.h"
#include "analysis/ne_reader.h"
#include "view/status_text.h"

namespace zorbix {

std::uint32_t CodeAddressToFileOffset(const ImageTables& image, const WalkState& walk, std::uint32_t address) {
    // With ImageBase 0x400000, CodeRva 0x1000 and CodeFileOffset 0x400, address 0x401234 gives d =
    // 0x234 and file offset 0x634.
    std::uint32_t d = address - image.ImageBase - image.CodeRva;
    if (d >= image.CodeSize) d -= walk.SecondObjectShift;
    return image.CodeFileOffset + d;
}

std::optional<CodeAddress> CodeLineAddress(const ImageTables& image, std::string_view line) {
    return LineAddress(KindOfListing(image), line);
}

std::optional<CodeSegmentPlace> CodeSegmentOf(const ImageTables& image, std::uint32_t segment) {
    if (image.IsNE) {
        // Segment numbers count from 1, and the smaller of the two counts is the limit, so the
        // lookup at segment - 1 stays within both.
        const std::uint32_t segments = std::min<std::uint32_t>(image.NeSegmentCount, image.ObjectCount);
        if (segment == 0 || segment > segments) return std::nullopt;
        const NeSegmentRecord& record = image.SegmentTable[segment - 1];
        // Widened to 64 bits before the shift, so high bits are kept; sector 0x20 with a shift of
        // 4 lies at 0x200.
        return CodeSegmentPlace{std::uint64_t{record.SectorOffset} << NeAlignmentShift(image), record.Length};
    }
    const std::optional<RawSegment> raw = RawSegmentOf(image.RawImageSize, segment);
    if (!raw) return std::nullopt;
    return CodeSegmentPlace{std::uint64_t{image.CodeFileOffset} + raw->Start, raw->Length};
}

std::optional<std::uint32_t> SegmentOffsetToFileOffset(const ImageTables& image, std::uint32_t segment,
                                                       std::uint32_t offset) {
    const std::optional<CodeSegmentPlace> place = CodeSegmentOf(image, segment);
    if (!place) return std::nullopt;
    // In a COM file offset 0x105 is the sixth byte of its segment, 5 past the start.
    return static_cast<std::uint32_t>(place->FileOffset) + offset - (image.IsComFile ? ComLoadAddress : 0);
}

std::string TopLineAddressPart(const ImageTables& image, const WalkState& walk, std::string_view top) {
    const std::optional<CodeAddress> address = CodeLineAddress(image, top);
    if (!address) return {};
    if (address->Kind != ListingKind::Seg16)
        return AddressPartText(*address, CodeAddressToFileOffset(image, walk, FlatWalkAddress(image, *address)));
    const std::optional<std::uint32_t> offset =
        SegmentOffsetToFileOffset(image, address->Segment, static_cast<std::uint32_t>(address->Offset));
    return offset ? AddressPartText(*address, *offset) : std::string();
}

std::string ViewStatus(const ViewState& v, const ImageTables& image, const WalkState& walk, const ListingStore& st,
                       std::string_view inputTitle) {
    const VisiblePages pages = VisiblePagesFor(v.TopLine, v.LinesPerScreen, v.LinesPerPage, st.LineCount);
    return ViewStatusText(pages, st.Cut == ListingCut::None ? std::string_view() : IncompleteMark,
                          TopLineAddressPart(image, walk, v.TopLineText), inputTitle);
}

} // namespace zorbix
