#include "view/hex_code_display.h"

#include <algorithm>

#include "listing/code_address.h"
#include "view/code_offsets.h"
#include "view/hex_rows.h"

namespace zorbix {

namespace {

struct CodeBlock {
    std::uint64_t FileOffset = 0;
    std::uint32_t Count = 0;
};

// Where the bytes of a code line's address lie in the file, and how many to show. Compared in
// 64 bits from both sides, so no address below the code or past it wraps into it.
std::optional<CodeBlock> CodeBlockOf(const ImageTables& image, const WalkState& walk, const CodeAddress& a) {
    if (a.Kind != ListingKind::Seg16) {
        const std::int64_t d = std::int64_t{FlatWalkAddress(image, a)} - image.ImageBase - image.CodeRva;
        // The second code object follows the first in the walked code, as in the file.
        const std::int64_t at = d >= image.CodeSize ? d - walk.SecondObjectShift : d;
        if (d < 0 || at < 0 || at > walk.WalkLength) return std::nullopt;
        return CodeBlock{image.CodeFileOffset + static_cast<std::uint64_t>(at), HexCodeBlockSize};
    }
    const std::int64_t d = static_cast<std::int64_t>(a.Offset) - image.ImageBase - image.CodeRva;
    const std::optional<CodeSegmentPlace> segment = CodeSegmentOf(image, a.Segment);
    if (!segment || d < 0 || d > segment->Length) return std::nullopt;
    const auto inSegment = static_cast<std::uint32_t>(d);
    return CodeBlock{segment->FileOffset + inSegment, std::min(segment->Length - inSegment, HexCodeBlockSize)};
}

} // namespace

HexRefresh RefreshHexCode(HexState& hex, const ImageTables& image, const WalkState& walk, const InputData& in,
                          std::string_view topLine) {
    const std::optional<CodeAddress> address = CodeLineAddress(image, topLine);
    if (!address || hex.HexCodeShownAddress == address) return HexRefresh::Unchanged;
    hex.HexCodeShownAddress = address;
    const std::optional<CodeBlock> block = CodeBlockOf(image, walk, *address);
    if (!block) return HexRefresh::Kept;
    hex.Block.resize(block->Count);
    const std::uint32_t got = ReadInputInto(in, block->FileOffset, hex.Block);
    ++hex.BlocksRead;
    if (got < HexRowBytes) return HexRefresh::Kept;
    BuildHexRows(hex.CodeContent.Rows, std::span(hex.Block).first(got), *address, HexRowStyle::Code);
    hex.CodeContent.Caption = "Hex Display";
    return HexRefresh::Shown;
}

} // namespace zorbix
