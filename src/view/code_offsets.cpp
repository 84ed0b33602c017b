#include "view/code_offsets.h"

#include "analysis/ne_reader.h"
#include "base/hex_text.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

constexpr std::uint32_t ComLoadAddress = 0x100;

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

std::optional<std::uint32_t> SegmentOffsetToFileOffset(const ImageTables& image, std::uint32_t segment,
                                                       std::uint32_t offset) {
    // Raw 16-bit code is the one segment 1.
    const std::uint32_t segments = image.IsNE ? image.NeSegmentCount : 1;
    if (segment == 0 || segment > segments) return std::nullopt;
    const std::uint32_t start = image.IsNE
                                    ? std::uint32_t{image.SegmentTable[segment - 1].SectorOffset} << NeAlignmentShift(image)
                                    : image.CodeFileOffset;
    return start + offset - (image.IsComFile ? ComLoadAddress : 0);
}

std::string TopLineAddressPart(const ImageTables& image, const WalkState& walk, std::string_view top) {
    if (top.empty() || top[0] != ':') return {};
    if (!image.IsNE && !image.Is16BitBinary) {
        const std::string_view address = top.substr(1, 8);
        return AddressPartText(address, CodeAddressToFileOffset(image, walk, HexValue(address)));
    }
    // ":SSSS.OOOO": segment in decimal, offset in hexadecimal.
    if (top.size() < 10 || top[5] != '.') return {};
    const std::optional<std::uint32_t> segment = DecimalValue(top.substr(1, 4));
    if (!segment) return {};
    const std::optional<std::uint32_t> offset = SegmentOffsetToFileOffset(image, *segment, HexValue(top.substr(6, 4)));
    return offset ? AddressPartText(top.substr(1, 9), *offset) : std::string();
}

std::string ViewStatus(ViewState& v, const ImageTables& image, const WalkState& walk, std::uint32_t lineCount,
                       std::string_view inputTitle) {
    const VisiblePages pages = VisiblePagesFor(v.TopLine, v.LinesPerScreen, v.LinesPerPage, lineCount);
    v.FirstVisiblePage = pages.First;
    v.LastVisiblePage = pages.Last;
    v.PageCount = pages.Count;
    return ViewStatusText(pages, TopLineAddressPart(image, walk, v.TopLineText), inputTitle);
}

} // namespace zorbix
