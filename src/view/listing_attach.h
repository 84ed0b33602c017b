#pragma once
// The view's part of a load: cleared while the file is analysed (the logo shows), attached to the
// new listing after.
#include <cstdint>

#include "view/view_state.h"

namespace zorbix {

// Also forgets the jumps and calls to return from and the last search.
void ResetViewForLoad(ViewState& v);

// Shows line 0 of a listing of lineCount lines: scroll scale, page division and ListingShown,
// which needs a working file.
void AttachListing(ViewState& v, std::uint32_t lineCount, bool workingFileOpen);

// The rows of a printed page until a printer is measured: the default paper at the screen's
// resolution.
std::uint32_t DefaultLinesPerPage(const ViewState& v);

} // namespace zorbix
