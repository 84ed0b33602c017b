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

// "|------------------------------ Start of Page %lu --------------------------------|"
std::string PageSeparatorText(std::uint32_t page);

} // namespace zorbix
