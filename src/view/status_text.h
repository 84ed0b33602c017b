#pragma once
// The status bar text of the listing view: the pages shown and, for a code line at the top, its
// address and file offset.
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/code_address.h"
#include "view/pages.h"
#include "view/view_state.h"

namespace zorbix {

// " Code Data @:ADDRESS @Offset %08Xh in" for the top line's address and its file offset.
std::string AddressPartText(const CodeAddress& address, std::uint32_t fileOffset);

// A command ends with a status that stays: the status bar keeps it over the paints that follow,
// until the next command (ReleaseStatus) or until the view moves from where it stood.
void HoldStatus(ViewState& v);
void ReleaseStatus(ViewState& v);
// Whether this paint leaves the held status in the status bar; once the view has moved it ends
// the hold, and the paint shows the view's own text.
bool StatusStillHeld(ViewState& v);

// What follows the page numbers of a listing that a walk cut short.
inline constexpr std::string_view IncompleteMark = " (Incomplete)";

// "Pg %lu of %lu %s File:%s", or "Pg %lu and %lu of %lu %s File:%s" across a page start; mark
// (empty or IncompleteMark) follows the page numbers.
std::string ViewStatusText(const VisiblePages& pages, std::string_view mark, std::string_view addressPart,
                           std::string_view inputTitle);

// How much of the end of such a text a narrow status bar may shorten: the file name with its
// "File:" before it, so that on a 64-bit listing across a page start the address stays whole.
inline std::size_t StatusTailLength(std::string_view inputTitle) {
    return std::string_view("File:").size() + inputTitle.size();
}

} // namespace zorbix
