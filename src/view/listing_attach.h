#pragma once
// The view's part of a load: cleared while the file is analysed (the logo shows), attached to the
// new listing after.
#include <cstdint>

#include "view/view_state.h"

namespace zorbix {

// Also forgets the jumps and calls to return from and the last search.
void ResetViewForLoad(ViewState& v);

// Shows line 0 of a listing of lineCount lines: scroll scale, page count in the current page
// division and ListingShown, which needs a working file. The load measures the page division on
// the printer next.
void AttachListing(ViewState& v, std::uint32_t lineCount, bool workingFileOpen);

} // namespace zorbix
