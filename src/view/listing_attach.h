#pragma once
// The view's part of a load: cleared while the file is analysed (the logo shows), attached to the
// new listing after.
#include <cstdint>

#include "listing/listing_store.h"
#include "view/view_state.h"

namespace zorbix {

// Also forgets the jumps and calls to return from and the last search.
void ResetViewForLoad(ViewState& v);

// Shows line 0 of the listing: its scroll scale, its text as the top line's, and ListingShown,
// which needs a working file. The load measures the page division on the printer next.
void AttachListing(ViewState& v, ListingStore& st);

} // namespace zorbix
