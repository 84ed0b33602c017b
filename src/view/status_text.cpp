#include "view/status_text.h"

#include <cstdio>

#include "view/pages.h"

namespace zorbix {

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

std::string AddressPartText(std::string_view addressText, std::uint32_t fileOffset) {
    char text[128];
    std::snprintf(text, sizeof text, " Code Data @:%.*s @Offset %08Xh in", static_cast<int>(addressText.size()),
                  addressText.data(), fileOffset);
    return text;
}

std::string ViewStatusText(const VisiblePages& pages, std::string_view addressPart, std::string_view inputTitle) {
    const auto part = static_cast<int>(addressPart.size());
    const auto title = static_cast<int>(inputTitle.size());
    std::string text(64 + addressPart.size() + inputTitle.size(), '\0');
    int n;
    if (pages.Last == pages.First)
        n = std::snprintf(text.data(), text.size(), "Pg %lu of %lu %.*s File:%.*s",
                          static_cast<unsigned long>(pages.First), static_cast<unsigned long>(pages.Count), part,
                          addressPart.data(), title, inputTitle.data());
    else
        n = std::snprintf(text.data(), text.size(), "Pg %lu and %lu of %lu %.*s File:%.*s",
                          static_cast<unsigned long>(pages.First), static_cast<unsigned long>(pages.Last),
                          static_cast<unsigned long>(pages.Count), part, addressPart.data(), title, inputTitle.data());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

} // namespace zorbix
