/*
 * Clears the view's position, shown flags and jump and search marks before a load, then derives
 * the scroll scale and page count from the new line count and the current screen and page sizes.
 */
#include "view/listing_attach.h"

#include "view/pages.h"
#include "view/scrolling.h"

namespace zorbix {

void ResetViewForLoad(ViewState& v) {
    v.TopLine = 0;
    v.ListingShown = false;
    v.TopLineText.clear();
    v.SeparatorShown = false;
    v.ReturnDepth = 0;
    v.JumpHistoryValid = false;
    v.SearchDone = false;
}

void AttachListing(ViewState& v, std::uint32_t lineCount, bool workingFileOpen) {
    v.ScrollScale = ScrollScaleFor(lineCount, v.LinesPerScreen);
    v.TopLine = 0;
    v.ListingShown = workingFileOpen;
    v.PageCount = PagesFor(lineCount, v.LinesPerPage);
}

} // namespace zorbix
