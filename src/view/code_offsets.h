#pragma once
// Where a code line of the listing lies in the input file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/image_tables.h"
#include "listing/code_address.h"
#include "listing/listing_store.h"
#include "listing/walk_state.h"
#include "view/view_state.h"

namespace zorbix {

// The file offset of a code address of a flat listing (an RVA in 64-bit listings); one in the
// second code object counts from that object's place in the file.
std::uint32_t CodeAddressToFileOffset(const ImageTables& image, const WalkState& walk, std::uint32_t address);

// Where segment number `segment` of a 16-bit listing lies in the input file and its length: an NE
// segment where its sector says, a segment of raw code counted from the code's start offset; none
// outside the segments.
struct CodeSegmentPlace {
    std::uint64_t FileOffset = 0;
    std::uint32_t Length = 0;
};
std::optional<CodeSegmentPlace> CodeSegmentOf(const ImageTables& image, std::uint32_t segment);

// The file offset of a 16-bit listing's segment.offset (less the 0x100 a COM file starts at);
// none for a segment number outside the segments.
std::optional<std::uint32_t> SegmentOffsetToFileOffset(const ImageTables& image, std::uint32_t segment,
                                                       std::uint32_t offset);

// The address of a code line of the listing (its kind the image's); none for any other line.
std::optional<CodeAddress> CodeLineAddress(const ImageTables& image, std::string_view line);

// The status text's address part for the view's top line: empty unless it is a code line.
std::string TopLineAddressPart(const ImageTables& image, const WalkState& walk, std::string_view topLineText);

// The view's status text for the listing st of the file inputTitle; a listing that its walk cut
// short says so after its page numbers.
std::string ViewStatus(const ViewState& v, const ImageTables& image, const WalkState& walk, const ListingStore& st,
                       std::string_view inputTitle);

} // namespace zorbix
