#pragma once
// The data hex display: the data object of a 32-bit file, or the data segments of an NE file, in
// pages of 8,192 bytes.
#include "analysis/image_tables.h"
#include "analysis/input_file.h"
#include "view/hex_state.h"

namespace zorbix {

inline constexpr std::uint32_t HexDataPageSize = 8192;

enum class HexButton { PageBack, PageForward, SegmentBack, SegmentForward };

// The display just opened, or another data segment asked for: page 1 of that segment. The first
// opening on a listing asks for its last data segment.
void StartHexDataPages(HexState& hex, const ImageTables& image);

// A click moves the page or the data segment asked for by one. False (a beep) past the first or
// last page or segment, where the number stays, and for the segment buttons outside NE files.
bool PressHexDataButton(HexState& hex, const ImageTables& image, HexButton button);

// When the buttons asked for another page or data segment, takes it as the one shown (another
// segment from its page 1) and refreshes. True when it did.
bool FollowHexDataButtons(HexState& hex, const ImageTables& image, const InputData& in);

// Builds the rows, caption and button states of the page shown into DataContent.
void RefreshHexData(HexState& hex, const ImageTables& image, const InputData& in);

} // namespace zorbix
