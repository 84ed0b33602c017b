/*
 * Counts pages by rounding up and formats the separator row that names a page.
 */
#include "view/pages.h"

#include <algorithm>
#include <cstdio>

namespace zorbix {

std::uint32_t PagesFor(std::uint32_t lineCount, std::uint32_t linesPerPage) {
    const std::uint32_t perPage = ListingLinesPerPage(linesPerPage);
    // With 66 rows a page takes 62 lines: 124 lines give 2 pages, 125 give 3, none give 1.
    return std::max<std::uint32_t>(1, lineCount / perPage + (lineCount % perPage != 0 ? 1 : 0));
}

std::string PageSeparatorText(std::uint32_t page) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "|------------------------------ Start of Page %lu --------------------------------|",
                  static_cast<unsigned long>(page));
    return text;
}

} // namespace zorbix
