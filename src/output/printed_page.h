#pragma once
// The rows of a printed page and the pages a print covers. A page holds LinesPerPage rows: the
// title, a blank, LinesPerPage - 4 listing lines as plain text, a blank and the footer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "base/page_device.h"
#include "listing/listing_store.h"
#include "view/view_state.h"

namespace zorbix {

inline constexpr std::int32_t PrintedTitleLeft = 40;
inline constexpr std::int32_t PrintedTextLeft = 45;

struct PrintedPage {
    std::string Title;              // row 0
    std::vector<std::string> Lines; // rows 2 to LinesPerPage - 3; empty past the listing
    std::string Footer;             // row LinesPerPage - 1
};

// Page `page` (from 1) of the listing in pages of linesPerPage rows, its lines read in one piece.
// False, and nothing read, without a working file.
bool BuildPrintedPage(ListingStore& st, std::uint32_t page, std::uint32_t linesPerPage, std::string_view inputTitle,
                      PrintedPage& out);

// Draws the rows rowHeight logical units apart: the title at x 40, the rest at x 45.
void RenderPrintedPage(PageDevice& device, std::uint32_t rowHeight, const PrintedPage& page);

// Pages First to Last; none when First > Last.
struct PageRange {
    std::uint32_t First = 1, Last = 0;
};

// The print dialog's start: the pages the view shows, within 1 to the page count; page numbers
// chosen.
PrintDialogData PrintDialogStart(const ViewState& v, std::uint32_t lineCount);
// What the dialog's choice prints: every page for "All", else its range cut to the pages there are.
PageRange ChosenPages(const PrintDialogData& d, std::uint32_t pageCount);

} // namespace zorbix
