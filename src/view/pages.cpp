/*
 * Counts printed pages and tells which of them a screen touches, all with the page size from
 * ListingLinesPerPage, so the results agree with StartsPage and PageOfLine.
 */
#include "view/pages.h"

#include <algorithm>
#include <cstdio>

namespace zorbix {

std::uint32_t PagesFor(std::uint32_t lineCount, std::uint32_t linesPerPage) {
    const std::uint32_t perPage = ListingLinesPerPage(linesPerPage);
    // Rounds up: with 60 rows a page holds 56 lines, so 112 lines give 2 pages and 113 give 3,
    // while 0 lines still give 1.
    return std::max<std::uint32_t>(1, lineCount / perPage + (lineCount % perPage != 0 ? 1 : 0));
}

VisiblePages VisiblePagesFor(std::uint32_t topLine, std::uint32_t linesPerScreen, std::uint32_t linesPerPage,
                             std::uint32_t lineCount) {
    VisiblePages p;
    p.First = PagesFor(topLine + 1, linesPerPage);
    p.Count = PagesFor(lineCount, linesPerPage);
    // Compared unsigned: a screen taller than a page always takes the one-page form.
    const std::uint32_t oneScreenEnd = linesPerPage - 2 - linesPerScreen;
    p.Last = topLine % ListingLinesPerPage(linesPerPage) < oneScreenEnd ? p.First : p.First + 1;
    return p;
}

bool ScreenShowsPageStart(std::uint32_t top, std::uint32_t linesPerScreen, std::uint32_t linesPerPage,
                          std::uint32_t lineCount) {
    const std::uint64_t perPage = ListingLinesPerPage(linesPerPage);
    // Rounds top up to a page start, itself included: with 56 lines a page, 56 stays 56 and 57
    // becomes 112. 64 bits keep the sum from wrapping.
    const std::uint64_t nextStart = (std::uint64_t{top} + perPage - 1) / perPage * perPage;
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{top} + std::max<std::uint32_t>(1, linesPerScreen), lineCount);
    return nextStart < end;
}

std::string PageSeparatorText(std::uint32_t page) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "|------------------------------ Start of Page %lu --------------------------------|",
                  static_cast<unsigned long>(page));
    return text;
}

} // namespace zorbix
