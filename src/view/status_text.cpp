/*
 * Formats the status bar's text and tracks how long a command's closing status stays.
 * AddressPartText makes the address piece that ViewStatusText can set between the page numbers and
 * the file name. The hold lives in ViewState: HoldStatus records the view's position, and
 * StatusStillHeld compares the current one with it.
 */
#include "view/status_text.h"

#include <cstdio>

namespace zorbix {

std::string AddressPartText(const CodeAddress& address, std::uint32_t fileOffset) {
    char text[128];
    std::snprintf(text, sizeof text, " Code Data @%s @Offset %08Xh in", AddressField(address).c_str(), fileOffset);
    return text;
}

void HoldStatus(ViewState& v) {
    v.StatusHeld = true;
    v.StatusHeldTop = v.TopLine;
    v.StatusHeldSideways = v.Sideways;
}

void ReleaseStatus(ViewState& v) { v.StatusHeld = false; }

// The first difference clears the hold for good, so scrolling back to the held position does not
// bring the old status back.
bool StatusStillHeld(ViewState& v) {
    if (v.StatusHeld && (v.TopLine != v.StatusHeldTop || v.Sideways != v.StatusHeldSideways)) v.StatusHeld = false;
    return v.StatusHeld;
}

std::string ViewStatusText(const VisiblePages& pages, std::string_view mark, std::string_view addressPart,
                           std::string_view inputTitle) {
    const auto marked = static_cast<int>(mark.size());
    const auto part = static_cast<int>(addressPart.size());
    const auto title = static_cast<int>(inputTitle.size());
    // The longer form has 19 fixed characters; with three ten-digit numbers and the terminating
    // zero that is 50, within the 64 added to the three parts.
    std::string text(64 + mark.size() + addressPart.size() + inputTitle.size(), '\0');
    int n;
    if (pages.Last == pages.First)
        n = std::snprintf(text.data(), text.size(), "Pg %lu of %lu%.*s %.*s File:%.*s",
                          static_cast<unsigned long>(pages.First), static_cast<unsigned long>(pages.Count), marked,
                          mark.data(), part, addressPart.data(), title, inputTitle.data());
    else
        n = std::snprintf(text.data(), text.size(), "Pg %lu and %lu of %lu%.*s %.*s File:%.*s",
                          static_cast<unsigned long>(pages.First), static_cast<unsigned long>(pages.Last),
                          static_cast<unsigned long>(pages.Count), marked, mark.data(), part, addressPart.data(), title,
                          inputTitle.data());
    // The count from snprintf leaves out the terminating zero, and a negative one, its sign of
    // failure, gives an empty text.
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

} // namespace zorbix
