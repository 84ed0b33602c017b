#pragma once
// Find and Find Next: one search for the Find dialog's text from the view's top line, the
// found line brought to the top and the outcome in the dialog's caption or a message.
#include <cstdint>
#include <optional>

#include "base/host.h"
#include "view/navigation.h"

namespace zorbix {

// The first line a search looks at. From the top line: the next line down, or the line above
// (top lines 0 and 1 start on themselves). While the view still shows the last line found, the
// search moves on from that line instead, so a hit in the last screen is not found again. None
// when nothing is left in that direction.
std::optional<std::uint32_t> TextSearchStart(const ViewState& v, const NavigationState& n, std::uint32_t lineCount,
                                             bool down);

// One search with the Find dialog's data as last sent; nothing for an empty text.
void SearchText(NavigationRecords r, Host& host);

} // namespace zorbix
