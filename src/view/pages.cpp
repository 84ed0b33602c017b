#include "view/pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorbix {

std::uint32_t PagesFor(std::uint32_t lineCount, std::uint32_t linesPerPage) {
    const std::uint32_t perPage = ListingLinesPerPage(linesPerPage);
    return lineCount / perPage + (lineCount % perPage != 0 ? 1 : 0);
}

std::string PageSeparatorText(std::uint32_t page) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "|------------------------------ Start of Page %lu --------------------------------|",
                  static_cast<unsigned long>(page));
    return text;
}

std::uint32_t LinesPerPageFor(double pageHeightInches, std::uint32_t screenDotsPerInch, std::uint32_t lineHeight) {
    const double height = std::round(pageHeightInches * screenDotsPerInch);
    const double row = lineHeight != 0 ? lineHeight : 10;
    const double rows = std::round(height / row) - 1;
    return static_cast<std::uint32_t>(std::max(5.0, rows));
}

} // namespace zorbix
