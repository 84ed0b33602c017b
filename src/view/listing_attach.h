#pragma once
// The view's part of a load: cleared while the file is analysed (the logo shows), attached to the
// new listing after.
#include <cstdint>

#include "listing/listing_store.h"
#include "view/view_state.h"

namespace zorbix {

// Where the view stands is cleared, sideways too, with its selection and any status held; the
// screen and the page stay as measured.
void ResetViewForLoad(ViewState& v);

// Shows line 0 of the listing: its scroll scale, its text as the top line's, and ListingShown,
// which needs a working file. The load measures the page division on the printer next.
void AttachListing(ViewState& v, ListingStore& st);

} // namespace zorbix
