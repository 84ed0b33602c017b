#pragma once
// The hex displays' state: which window is open, what each shows and which page the data
// display's buttons ask for.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/host.h"
#include "listing/code_address.h"

namespace zorbix {

struct HexState {
    bool HexCodeOpen = false;
    bool HexDataOpen = false;
    // The top line's address whose bytes the code display shows; none when it opens, so the
    // first refresh always runs.
    std::optional<CodeAddress> HexCodeShownAddress;
    // Pages of the data display, from 1: asked for by the buttons, shown, in the object.
    std::uint32_t HexDataPage = 1;
    std::uint32_t HexDataShownPage = 1;
    std::uint32_t HexDataPageCount = 1;
    // NE files: the position in DataSegmentNumbers (from 1) of the data segment asked for by the
    // buttons, and of the one shown. 0 until the data display first opens on the listing, which
    // starts at the last data segment.
    std::uint32_t DataSegmentIndex = 0;
    std::uint32_t ShownDataSegmentIndex = 0;

    std::uint32_t BlocksRead = 0;    // blocks read from the input file by both displays
    std::vector<std::uint8_t> Block; // their own buffer; the view's is never touched
    HexWindowContent CodeContent, DataContent;
};

// What the displays show of the previous listing is forgotten; the windows open stay (their
// closers close them) and so does the count of blocks read.
void ResetHexForLoad(HexState& hex);

} // namespace zorbix
