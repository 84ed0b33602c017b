#pragma once
// The one division of the listing into printed pages: a page holds LinesPerPage rows, of which
// LinesPerPage - 4 are listing lines. The view's separators, Goto Page and printing share it.
#include <cstdint>
#include <string>

namespace zorbix {

// A page height of the default paper (A4), until a printer is measured.
inline constexpr double DefaultPageHeightInches = 297.0 / 25.4;

inline std::uint32_t ListingLinesPerPage(std::uint32_t linesPerPage) {
    return linesPerPage > 4 ? linesPerPage - 4 : 1;
}
inline bool StartsPage(std::uint32_t line, std::uint32_t linesPerPage) {
    return line % ListingLinesPerPage(linesPerPage) == 0;
}
inline std::uint32_t PageOfLine(std::uint32_t line, std::uint32_t linesPerPage) {
    return line / ListingLinesPerPage(linesPerPage) + 1;
}
// Pages that lineCount lines fill, the last one counted when partly filled.
std::uint32_t PagesFor(std::uint32_t lineCount, std::uint32_t linesPerPage);

// "|------------------------------ Start of Page %lu --------------------------------|"
std::string PageSeparatorText(std::uint32_t page);

// Rows of a page of pageHeightInches at the screen's vertical resolution with rows lineHeight
// pixels apart (10 when unknown): the page height in screen pixels over the row, rounded, less
// one; at least 5.
std::uint32_t LinesPerPageFor(double pageHeightInches, std::uint32_t screenDotsPerInch, std::uint32_t lineHeight);

} // namespace zorbix
