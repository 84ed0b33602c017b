#pragma once
// Lines of the listing selected for copying: by the mouse, or Shift with the view's keys. The
// copy is the lines as the listing holds them; the address copied is a code line's own field.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "listing/listing_store.h"
#include "view/scrolling.h"
#include "view/view_state.h"

namespace zorbix {

inline std::uint32_t FirstSelected(const LineSelection& s) { return std::min(s.Anchor, s.Active); }
inline std::uint32_t LastSelected(const LineSelection& s) { return std::max(s.Anchor, s.Active); }
inline bool IsSelected(const LineSelection& s, std::uint32_t line) {
    return s.Any && line >= FirstSelected(s) && line <= LastSelected(s);
}

// A press on line: it alone is selected, or, extending (Shift held, or the pointer dragged), the
// lines from the anchor to it.
void SelectLine(LineSelection& s, std::uint32_t line, bool extend);

// The last listing line the screen shows from line top: its rows less the page separators.
std::uint32_t LastLineShown(const ViewState& v, std::uint32_t top);

// Shift with one of the view's keys: the moving end goes a line, a screen less one, or to an end
// of the listing (a selection begins at the top line), and the view follows it so that it stays
// on the screen. False while no listing is shown.
bool ExtendSelectionByKey(ViewState& v, ListingStore& st, ViewKey key);

// The selected lines as the listing holds them, each ended by a line feed; empty without a
// selection.
std::string SelectedText(ListingStore& st, const LineSelection& s);

// The address of a code line as its field shows it, without the ":"; none for any other line.
std::optional<std::string> LineAddressText(ListingStore& st, std::uint32_t line);

} // namespace zorbix
