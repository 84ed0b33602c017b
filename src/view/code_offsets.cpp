#include "view/code_offsets.h"

#include <algorithm>

#include "analysis/detect.h"
#include "analysis/ne_reader.h"
#include "base/hex_text.h"
#include "listing/listing_kind.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

std::uint32_t HexValue(std::string_view text) {
    bool error = false;
    return HexTextToNumber(text, error);
}

// Four decimal digits; nullopt when one is no digit.
std::optional<std::uint32_t> DecimalValue(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

} // namespace

std::uint32_t CodeAddressToFileOffset(const ImageTables& image, const WalkState& walk, std::uint32_t address) {
    std::uint32_t d = address - image.ImageBase - image.CodeRva;
    if (d >= image.CodeSize) d -= walk.SecondObjectShift;
    return image.CodeFileOffset + d;
}

std::optional<CodeLineAddress> CodeLineAddressOf(const ImageTables& image, std::string_view line) {
    if (line.empty() || line[0] != ':') return std::nullopt;
    const ListingKind kind = KindOfListing(image);
    if (kind != ListingKind::Seg16)
        return CodeLineAddress{0, FlatFieldAddress(image, line.substr(0, AddressFieldWidth(kind)))};
    // ":SSSS.OOOO": segment in decimal, offset in hexadecimal.
    if (line.size() < 10 || line[5] != '.') return std::nullopt;
    const std::optional<std::uint32_t> segment = DecimalValue(line.substr(1, 4));
    if (!segment) return std::nullopt;
    return CodeLineAddress{*segment, HexValue(line.substr(6, 4))};
}

std::optional<CodeSegmentPlace> CodeSegmentOf(const ImageTables& image, std::uint32_t segment) {
    if (image.IsNE) {
        const std::uint32_t segments = std::min<std::uint32_t>(image.NeSegmentCount, image.ObjectCount);
        if (segment == 0 || segment > segments) return std::nullopt;
        const NeSegmentRecord& record = image.SegmentTable[segment - 1];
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
    return static_cast<std::uint32_t>(place->FileOffset) + offset - (image.IsComFile ? ComLoadAddress : 0);
}

std::string TopLineAddressPart(const ImageTables& image, const WalkState& walk, std::string_view top) {
    const std::optional<CodeLineAddress> address = CodeLineAddressOf(image, top);
    if (!address) return {};
    if (!IsListing16(image)) {
        const std::string_view digits = top.substr(1, AddressDigits(KindOfListing(image)));
        return AddressPartText(digits, CodeAddressToFileOffset(image, walk, address->Offset));
    }
    const std::optional<std::uint32_t> offset = SegmentOffsetToFileOffset(image, address->Segment, address->Offset);
    return offset ? AddressPartText(top.substr(1, 9), *offset) : std::string();
}

std::string ViewStatus(const ViewState& v, const ImageTables& image, const WalkState& walk, std::uint32_t lineCount,
                       std::string_view inputTitle) {
    const VisiblePages pages = VisiblePagesFor(v.TopLine, v.LinesPerScreen, v.LinesPerPage, lineCount);
    return ViewStatusText(pages, TopLineAddressPart(image, walk, v.TopLineText), inputTitle);
}

} // namespace zorbix
