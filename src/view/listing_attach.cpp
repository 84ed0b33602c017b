#include "view/listing_attach.h"

#include "view/navigation.h"
#include "view/scrolling.h"

namespace zorbix {

void ResetViewForLoad(ViewState& v) {
    v.TopLine = 0;
    v.ListingShown = false;
    v.TopLineText.clear();
    v.ScrollScale = 1;
    v.Sideways = 0;
    v.Selection = {};
    v.StatusHeld = false;
}

void AttachListing(ViewState& v, ListingStore& st) {
    v.ScrollScale = ScrollScaleFor(st.LineCount, v.LinesPerScreen);
    v.ListingShown = st.WorkingFile.Fd() >= 0;
    // This also fills TopLineText, which the reset left empty.
    MoveTopLine(v, st, 0);
}

} // namespace zorbix
