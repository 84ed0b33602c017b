#pragma once
// Where a code line of the listing lies in the input file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/image_tables.h"
#include "listing/walk_state.h"
#include "view/view_state.h"

namespace zorbix {

// The file offset of a code address of a 32-bit listing; one in the second code object counts
// from that object's place in the file.
std::uint32_t CodeAddressToFileOffset(const ImageTables& image, const WalkState& walk, std::uint32_t address);

// The file offset of a 16-bit listing's segment.offset: NE segments lie where their sector says,
// raw code from its start offset (less the 0x100 a COM file starts at); none for a segment number
// outside the table.
std::optional<std::uint32_t> SegmentOffsetToFileOffset(const ImageTables& image, std::uint32_t segment,
                                                       std::uint32_t offset);

// The status text's address part for the view's top line: empty unless it is a code line.
std::string TopLineAddressPart(const ImageTables& image, const WalkState& walk, std::string_view topLineText);

// The view's status text for a listing of lineCount lines of the file inputTitle, with the pages
// it shows noted in v.
std::string ViewStatus(ViewState& v, const ImageTables& image, const WalkState& walk, std::uint32_t lineCount,
                       std::string_view inputTitle);

} // namespace zorbix
