#pragma once
// The one division of the listing into printed pages: a page holds LinesPerPage rows, of which
// LinesPerPage - 4 are listing lines. The view's separators, Goto Page and printing share it.
#include <cstdint>
#include <string>

namespace zorbix {

inline std::uint32_t ListingLinesPerPage(std::uint32_t linesPerPage) { return linesPerPage > 4 ? linesPerPage - 4 : 1; }
inline bool StartsPage(std::uint32_t line, std::uint32_t linesPerPage) {
    return line % ListingLinesPerPage(linesPerPage) == 0;
}
inline std::uint32_t PageOfLine(std::uint32_t line, std::uint32_t linesPerPage) {
    return line / ListingLinesPerPage(linesPerPage) + 1;
}
// Pages that lineCount lines fill, the last one counted when partly filled; at least 1.
std::uint32_t PagesFor(std::uint32_t lineCount, std::uint32_t linesPerPage);

// The pages a screen names in the status bar: the page of the top line, the next one too when the
// screen straddles a page start, and the listing's page count.
struct VisiblePages {
    std::uint32_t First = 0, Last = 0, Count = 0;
};
VisiblePages VisiblePagesFor(std::uint32_t topLine, std::uint32_t linesPerScreen, std::uint32_t linesPerPage,
                             std::uint32_t lineCount);

// Whether the screen of linesPerScreen rows from line top shows a page separator: one of the
// lines it shows, of a listing of lineCount lines, starts a page. A separator takes a row of its
// own, but the first one on a screen always fits.
bool ScreenShowsPageStart(std::uint32_t top, std::uint32_t linesPerScreen, std::uint32_t linesPerPage,
                          std::uint32_t lineCount);

// "|------------------------------ Start of Page %lu --------------------------------|"
std::string PageSeparatorText(std::uint32_t page);

} // namespace zorbix
