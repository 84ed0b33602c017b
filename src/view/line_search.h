#pragma once
// The line search shared by Find and the reference searches of the lists: a text in the listing's
// lines, up or down, with or without regard to letter case, over every line or only the lines
// that carry a reference mark. The working file is read in large blocks, never line by line.
#include <cstdint>
#include <string_view>

#include "listing/listing_store.h"

namespace zorbix {

struct LineSearch {
    std::string_view Text;
    std::uint32_t Start = 0;
    bool Down = true;
    bool MatchCase = false;
    // Only lines of this kind (ImportRefMark, ...); 0 for every line.
    std::uint32_t MarkMask = 0;
    // The hit may not continue a name on either side ("printf" is no hit in "sprintf").
    bool WholeName = false;
    // Down: the search ends before this line (and always before LineCount).
    std::uint32_t Stop = UINT32_MAX;
};

// Visits Start, Start + 1, ... (down) or Start, Start - 1, ..., 0 (up) and stops at the first line
// that holds the text: its first hit gets the found mark and the span. Returns that line + 1, or 0
// (also for an empty text).
std::uint32_t SearchLines(ListingStore& st, const LineSearch& search);

} // namespace zorbix
