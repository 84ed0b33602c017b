#pragma once
// The status bar text of the listing view: the pages shown and, for a code line at the top, its
// address and file offset.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbix {

struct VisiblePages {
    std::uint32_t First = 0, Last = 0, Count = 0;
};

// The page of the top line, the next one too when the screen straddles a page start, and the
// listing's page count.
VisiblePages VisiblePagesFor(std::uint32_t topLine, std::uint32_t linesPerScreen, std::uint32_t linesPerPage,
                             std::uint32_t lineCount);

// " Code Data @:ADDRESS @Offset %08Xh in" for the address text after the top line's ":".
std::string AddressPartText(std::string_view addressText, std::uint32_t fileOffset);

// "Pg %lu of %lu %s File:%s", or "Pg %lu and %lu of %lu %s File:%s" across a page start.
std::string ViewStatusText(const VisiblePages& pages, std::string_view addressPart, std::string_view inputTitle);

} // namespace zorbix
